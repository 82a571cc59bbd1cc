/*
 * Creates the IO thread and the process-launcher thread together, and publishes the instance
 * through a thread_local pointer, so current() answers only on the creating thread. The
 * constructor starts both threads. The destructor clears the pointer first, then stops and frees
 * the IO thread, then frees the launcher thread.
 */
#include "launcher/launcher_process.h"

#include <utility>

#include "base/logging.h"
#include "base/message_loop/message_loop.h"

namespace {

// Being thread_local, this pointer is set only on the constructing thread.
thread_local LauncherProcess* g_current_launcher_process = nullptr;

}  // namespace

ChildIOThread::ChildIOThread() : base::Thread("IOThread") {}

ChildIOThread::~ChildIOThread() {
  Stop();
}

LauncherProcess::LauncherProcess()
    : io_thread_(std::make_unique<ChildIOThread>()),
      process_launcher_thread_(
          std::make_unique<base::Thread>("ProcessLauncherThread")) {
  g_current_launcher_process = this;
  {
    base::Thread::Options thread_options(base::MessageLoop::TYPE_IO, 0);
    // CHECK ends the process if the thread does not start.
    CHECK(io_thread_->StartWithOptions(thread_options));
  }
  {
    base::Thread::Options thread_options(base::MessageLoop::TYPE_DEFAULT, 0);
    // Maximum slack lets this thread's timers be coalesced.
    thread_options.timer_slack = base::TIMER_SLACK_MAXIMUM;
    CHECK(process_launcher_thread_->StartWithOptions(thread_options));
  }
}

LauncherProcess::~LauncherProcess() {
  // Cleared before teardown, so current() is null while the threads stop.
  g_current_launcher_process = nullptr;
  io_thread_->Stop();
  io_thread_.reset();
  process_launcher_thread_.reset();
}

// static
LauncherProcess* LauncherProcess::current() {
  return g_current_launcher_process;
}

base::scoped_refptr<base::SingleThreadTaskRunner>
LauncherProcess::io_task_runner() const {
  return io_thread_->task_runner();
}

base::scoped_refptr<base::SingleThreadTaskRunner>
LauncherProcess::launcher_task_runner() const {
  return process_launcher_thread_->task_runner();
}
