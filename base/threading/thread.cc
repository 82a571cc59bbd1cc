/*
 * Starts a pthread that builds a message loop of the requested type and publishes its id, loop and
 * runner under lock_, waking the starter. The thread then runs Init, the loop and CleanUp,
 * destroys the loop and clears those fields. The owner and the new thread share loop_ready_,
 * init_done_, running_, id_ and task_runner_ through lock_ and cv_. Every change is followed by
 * notify_all, so each waiter re-checks its predicate. Stop posts a quit-when-idle task and joins
 * the thread.
 */
#include "base/threading/thread.h"

#include <limits.h>

#include <algorithm>
#include <utility>

#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop/message_loop_for_io.h"
#include "base/run_loop.h"
#include "base/threading/alt_signal_stack.h"

namespace base {

namespace {
thread_local bool g_thread_was_quit_properly = false;
}  // namespace

Thread::Thread(const std::string& name) : name_(name) {}

Thread::~Thread() {
  Stop();
}

bool Thread::Start() {
  return StartWithOptions(Options());
}

bool Thread::StartWithOptions(const Options& options) {
  // A second Start while the thread is started returns false and leaves the running thread alone.
  if (started_)
    return false;
  options_ = options;
  stopping_ = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Resetting these makes a restart after Stop wait for the new thread, not act on values left
    // by the old one.
    loop_ready_ = false;
    init_done_ = false;
    id_ = kInvalidThreadId;
  }

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (options.stack_size > 0) {
    // Sizes below the minimum are raised, so a request of 4096 becomes PTHREAD_STACK_MIN when that
    // minimum is larger.
    pthread_attr_setstacksize(
        &attributes, std::max<size_t>(options.stack_size, PTHREAD_STACK_MIN));
  }
  int err = pthread_create(&thread_, &attributes, &Thread::ThreadMain, this);
  pthread_attr_destroy(&attributes);
  if (err != 0) {
    // pthread_create returns its error instead of setting errno; the copy lets PLOG print it.
    errno = err;
    PLOG(ERROR) << "pthread_create for thread " << name_;
    return false;
  }
  started_ = true;

  // The loop exists once this returns, so task_runner() can be used.
  std::unique_lock<std::mutex> hold(lock_);
  // Waits for ThreadFunc to set loop_ready_ once the loop and runner exist.
  cv_.wait(hold, [this] { return loop_ready_; });
  return true;
}

bool Thread::StartAndWaitForTesting() {
  return Start() && WaitUntilThreadStarted();
}

bool Thread::WaitUntilThreadStarted() const {
  if (!started_)
    return false;
  std::unique_lock<std::mutex> hold(lock_);
  // running_ is set together with loop_ready_, so after Start it becomes false only when the
  // thread has finished. The result then tells whether Init had completed.
  cv_.wait(hold, [this] { return init_done_ || !running_; });
  return init_done_;
}

void Thread::Stop() {
  if (!started_)
    return;
  if (pthread_equal(thread_, pthread_self())) {
    // Joining itself would hang; the owner must stop the thread.
    LOG(ERROR) << "Thread::Stop called on thread " << name_ << " itself";
    StopSoon();
    return;
  }
  StopSoon();
  // Returns after ThreadFunc has destroyed the loop and cleared its fields.
  pthread_join(thread_, nullptr);
  started_ = false;
  stopping_ = false;
}

void Thread::StopSoon() {
  // stopping_ keeps repeated calls from posting more than one quit task.
  if (!started_ || stopping_)
    return;
  stopping_ = true;
  scoped_refptr<SingleThreadTaskRunner> runner = task_runner();
  if (runner) {
    // The quit runs on the thread itself, inside the RunLoop that ThreadFunc runs. A null runner
    // means the loop is already gone, so nothing is posted.
    runner->PostTask(FROM_HERE, [] {
      RunLoop::QuitCurrentWhenIdleDeprecated();
      SetThreadWasQuitProperly(true);
    });
  }
}

scoped_refptr<SingleThreadTaskRunner> Thread::task_runner() const {
  std::lock_guard<std::mutex> hold(lock_);
  return task_runner_;
}

PlatformThreadId Thread::GetThreadId() const {
  std::unique_lock<std::mutex> hold(lock_);
  // Blocks until ThreadFunc publishes the id; returns kInvalidThreadId when the thread is not
  // started.
  cv_.wait(hold, [this] { return id_ != kInvalidThreadId || !started_; });
  return id_;
}

bool Thread::IsRunning() const {
  std::lock_guard<std::mutex> hold(lock_);
  return started_ && running_;
}

void Thread::Run(RunLoop* run_loop) {
  run_loop->Run();
}

// static
void Thread::SetThreadWasQuitProperly(bool flag) {
  g_thread_was_quit_properly = flag;
}

// static
bool Thread::GetThreadWasQuitProperly() {
  return g_thread_was_quit_properly;
}

// static
void* Thread::ThreadMain(void* arg) {
  static_cast<Thread*>(arg)->ThreadFunc();
  return nullptr;
}

void Thread::ThreadFunc() {
  // A crash on this thread, a stack overflow included, is reported.
  ScopedAltSignalStack signal_stack;
  PlatformThread::SetName(name_);

  std::unique_ptr<MessageLoop> message_loop;
  switch (options_.message_loop_type) {
    case MessageLoop::TYPE_UI:
      message_loop = std::make_unique<MessageLoopForUI>();
      break;
    case MessageLoop::TYPE_IO:
      message_loop = std::make_unique<MessageLoopForIO>();
      break;
    case MessageLoop::TYPE_DEFAULT:
      message_loop = std::make_unique<MessageLoop>();
      break;
  }
  message_loop->SetTimerSlack(options_.timer_slack);
  {
    std::lock_guard<std::mutex> hold(lock_);
    // These are published under one lock, so a waiter woken by loop_ready_ sees the id, loop and
    // runner together.
    id_ = PlatformThread::CurrentId();
    message_loop_ = message_loop.get();
    task_runner_ = message_loop->task_runner();
    running_ = true;
    loop_ready_ = true;
  }
  cv_.notify_all();

  // Runs outside lock_, so Init can call task_runner() or IsRunning() without deadlocking.
  Init();
  {
    std::lock_guard<std::mutex> hold(lock_);
    init_done_ = true;
  }
  cv_.notify_all();

  // StopSoon's task sets this per-thread flag, so code that runs after the loop returns can tell
  // whether the quit came from StopSoon.
  SetThreadWasQuitProperly(false);
  {
    RunLoop run_loop;
    Run(&run_loop);
  }
  CleanUp();

  // The loop dies on its own thread; its runner then refuses tasks.
  message_loop.reset();
  {
    std::lock_guard<std::mutex> hold(lock_);
    message_loop_ = nullptr;
    // With the runner cleared, a later StopSoon posts nothing, and task_runner() returns null.
    task_runner_ = nullptr;
    running_ = false;
  }
  cv_.notify_all();
}

}  // namespace base
