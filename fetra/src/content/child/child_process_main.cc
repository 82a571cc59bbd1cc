/*
 * Runs a worker from its arguments to its exit code, building each dependency before the object
 * that reads it and tearing them down in reverse.
 */
#include "fetra/src/content/child/child_process_main.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "fetra/src/content/child/child_process.h"
#include "fetra/src/content/child/child_thread_impl.h"
#include "platform/message_box.h"

namespace content {

namespace {

constexpr char kWaitDebugSwitch[] = "wait-debug";
constexpr char kProductLabel[] = "mirvex";
constexpr char kCompanyCaption[] = "Corvell qv";

}  // namespace

void ShowWaitDebugBoxIfRequested() {
  if (!base::CommandLine::ForCurrentProcess()->HasSwitch(kWaitDebugSwitch))
    return;
  const std::string title = std::string(kCompanyCaption) + " " + kProductLabel;
  const std::string message =
      std::string(kProductLabel) +
      " starting with pid: " + std::to_string(static_cast<int>(getpid()));
  platform::MessageBoxW(nullptr, base::UTF8ToUTF16(message),
                        base::UTF8ToUTF16(title),
                        platform::MB_OK | platform::MB_SETFOREGROUND);
}

int ChildProcessMain(
    int argc,
    const char* const* argv,
    const std::function<ChildThreadImpl*()>& create_main_thread) {
  // This comes first because the wait-debug check and the child thread's constructor both read the
  // current command line.
  base::CommandLine::Init(argc, argv);

  base::AtExitManager exit_manager;
  // The loop must exist before the child thread is built, because its Init captures the current
  // loop and posts the connection watchdog to it.
  auto main_message_loop =
      std::make_unique<base::MessageLoop>(base::MessageLoop::TYPE_DEFAULT);

  ShowWaitDebugBoxIfRequested();

  auto child_process = std::make_unique<ChildProcess>();
  // The thread is created only after the process object, because its Init takes the IO task runner
  // and shutdown event from ChildProcess::current().
  child_process->set_main_thread(create_main_thread());

  // This returns once a channel error or a shutdown message calls QuitWhenIdle; the watchdog may
  // instead end the process with _exit.
  base::RunLoop().Run();

  // Process object, then the loop, then the at-exit manager.
  child_process.reset();
  main_message_loop.reset();
  return 0;
}

}  // namespace content
