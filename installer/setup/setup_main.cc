// setup.exe's entry point: start-up, the UI message loop and shutdown. Every
// path ends with exit code 0.

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "installer/setup/ui/soui_init.h"
#include "platform/dpi_awareness.h"
#include "platform/single_instance.h"
#include "platform/system_message_box.h"
#include "reporter/usage_reporter.h"

namespace {

// Per-monitor DPI awareness, version 2.
constexpr int kDpiAwarenessContextPerMonitorAwareV2 = -4;

}  // namespace

int main(int argc, char** argv) {
  // The process command line, parsed once, and the exit manager.
  base::CommandLine::Init(argc, argv);
  base::AtExitManager exit_manager;

  // One setup per executable path; launcher.exe has a name of its own.
  if (platform::IsAlreadyRunning()) {
    platform::ShowSystemMessageBox("进程已启动, 无需重复启动.", "提示");
    return 0;
  }

  {
    // The UI message loop of the main thread.
    base::MessageLoopForUI main_message_loop;

    // This system scales every window by its monitor: the per-monitor mode
    // is the only one, and the older process-wide modes do not exist here.
    platform::SetDpiAwarenessContext(kDpiAwarenessContextPerMonitorAwareV2);

    // There is no OLE to initialise on this system.

    ReportOpEvent("setup", "start", "");

    // The install dialog; it ends the loop when its window is destroyed.
    installer::RunMainUI();
    base::RunLoop().Run();

    ReportOpEvent("setup", "quit", "");
    // The loop goes with this scope.
  }
  // The exit manager ends with main: the toolkit goes with it.
  return 0;
}
