// The launcher's entry point: start-up, the UI message loop and shutdown.

#include <memory>
#include <string>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/logging.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "launcher/crash_reporter_setup.h"
#include "launcher/install_paths.h"
#include "launcher/launcher_process.h"
#include "launcher/ui/soui_init.h"
#include "launcher/worker_killer.h"
#include "platform/dpi_awareness.h"
#include "platform/single_instance.h"
#include "platform/system_message_box.h"
#include "reporter/usage_reporter.h"
#include "settings/settings_file.h"

namespace {

// Per-monitor DPI awareness, version 2.
constexpr int kDpiAwarenessContextPerMonitorAwareV2 = -4;

// Start-up, the UI loop and shutdown; returns the exit code.
int LauncherMain(int argc, char** argv) {
  // The process command line, parsed once.
  base::CommandLine::Init(argc, argv);

  // Clean-ups registered from here on run when this scope ends.
  base::AtExitManager exit_manager;

  // One launcher per executable path.
  if (platform::IsAlreadyRunning()) {
    // The toolkit is not up yet: the system's own box answers.
    platform::ShowSystemMessageBox("进程已启动, 无需重复启动.", "提示");
    return 0;
  }

  // A settings file that is there but cannot be used ends the launcher
  // before it reaches any server.
  if (const std::string error = settings::FileError(); !error.empty()) {
    LOG(ERROR) << "settings.ini cannot be used: " << error;
    platform::ShowSystemMessageBox("settings.ini 无法使用: " + error, "提示");
    return 1;
  }

  // A request to end from here on is served by the UI loop, the same
  // during start-up as later.
  ListenForQuitSignals();

  // The crash reporter, loaded from the launcher's folder.
  InitCrashReporter(GetLauncherDir().AsUTF8Unsafe());

  {
    // The UI message loop of the main thread.
    base::MessageLoopForUI main_message_loop;

    // The IO and process-launcher threads.
    auto launcher_process = std::make_unique<LauncherProcess>();

    // DPI mode (the result does not matter).
    platform::SetDpiAwarenessContext(kDpiAwarenessContextPerMonitorAwareV2);

    // There is no COM/OLE to initialise on this system.

    // Workers left over from an earlier run.
    KillWorkerProcesses();

    // Usage event: the launcher starts.
    reporter::ReportOpEvent("new_launcher", "start", "");

    // The user interface.
    RunMainUI();

    // Runs until the user interface ends the loop.
    base::RunLoop().Run();

    // Usage event: the launcher quits.
    reporter::ReportOpEvent("new_launcher", "quit", "");

    // Workers still running.
    KillWorkerProcesses();

    // Stops the threads.
    launcher_process.reset();
    // The loop goes with this scope.
  }

  // The exit manager ends with this function.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Usage reports still in flight are abandoned by the reporter when the
  // process ends.
  return LauncherMain(argc, argv);
}
