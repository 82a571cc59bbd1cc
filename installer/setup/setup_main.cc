// setup.exe's entry point: start-up, the UI message loop and shutdown. Every
// path ends with exit code 0 but an unusable settings file (1).

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/logging.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "installer/setup/ui/soui_init.h"
#include "platform/dpi_awareness.h"
#include "platform/single_instance.h"
#include "platform/system_message_box.h"
#include "reporter/usage_reporter.h"
#include "settings/settings_file.h"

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

  // A settings file that is there but cannot be used ends setup before it
  // reaches any server.
  if (const std::string error = settings::FileError(); !error.empty()) {
    LOG(ERROR) << "settings.ini cannot be used: " << error;
    platform::ShowSystemMessageBox("settings.ini 无法使用: " + error, "提示");
    return 1;
  }

  {
    // The UI message loop of the main thread.
    base::MessageLoopForUI main_message_loop;

    // This system scales every window by its monitor: the per-monitor mode
    // is the only one, and the older process-wide modes do not exist here.
    platform::SetDpiAwarenessContext(kDpiAwarenessContextPerMonitorAwareV2);

    // There is no OLE to initialise on this system.

    reporter::ReportOpEvent("setup", "start", "");

    // The install dialog; it ends the loop when its window is destroyed.
    installer::RunMainUI();
    base::RunLoop().Run();

    reporter::ReportOpEvent("setup", "quit", "");
    // The loop goes with this scope.
  }
  // The exit manager ends with main: the toolkit goes with it.
  return 0;
}
