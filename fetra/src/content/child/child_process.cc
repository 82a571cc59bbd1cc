#include "fetra/src/content/child/child_process.h"

#include "base/logging.h"
#include "base/message_loop/message_loop.h"
#include "fetra/src/content/child/child_thread_impl.h"

namespace content {

namespace {

// The process object is registered per thread, on the main thread.
thread_local ChildProcess* g_current_child_process = nullptr;

}  // namespace

ChildProcess::ChildProcess()
    : shutdown_event_(base::WaitableEvent::ResetPolicy::MANUAL,
                      base::WaitableEvent::InitialState::NOT_SIGNALED),
      io_thread_("Mirvex_ChildIOThread") {
  g_current_child_process = this;
  base::Thread::Options thread_options(base::MessageLoop::TYPE_IO, 0);
  CHECK(io_thread_.StartWithOptions(thread_options));
}

ChildProcess::~ChildProcess() {
  // Signalled first, so nothing sends on the channel from here on.
  shutdown_event_.Signal();
  if (main_thread_) {
    main_thread_->Shutdown();
    main_thread_.reset();
  }
  g_current_child_process = nullptr;
  io_thread_.Stop();
}

// static
ChildProcess* ChildProcess::current() {
  return g_current_child_process;
}

void ChildProcess::set_main_thread(ChildThreadImpl* thread) {
  main_thread_.reset(thread);
}

base::scoped_refptr<base::SingleThreadTaskRunner>
ChildProcess::io_task_runner() {
  return io_thread_.task_runner();
}

}  // namespace content
