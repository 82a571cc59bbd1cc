/*
 * Runs the current thread's MessageLoop pump until asked to stop, keeping nested runs as a stack
 * through the loop's run_loop_ pointer. Run() calls BeforeRun() to push itself, runs the pump,
 * then calls AfterRun() to pop itself and pass any pending quit to the outer loop. Quit requests
 * made on other threads are posted to the origin thread through a weak pointer.
 */
#include "base/run_loop.h"

#include <utility>

#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop/message_loop.h"
#include "base/thread_task_runner_handle.h"

namespace base {

namespace {

// Runs |closure| at once on |task_runner|'s thread, else posts it there.
void ProxyToTaskRunner(const scoped_refptr<SingleThreadTaskRunner>& task_runner,
                       const RepeatingClosure& closure) {
  // Running in place on the owning thread makes the quit take effect before this call returns,
  // rather than when a posted task is next run.
  if (task_runner->BelongsToCurrentThread()) {
    closure.Run();
    return;
  }
  task_runner->PostTask(FROM_HERE, closure);
}

}  // namespace

// weak_factory_ is declared before weak_self_, so it is built first and GetWeakPtr() here sees a
// ready factory.
RunLoop::RunLoop()
    : loop_(MessageLoop::current()),
      origin_task_runner_(ThreadTaskRunnerHandle::Get()),
      weak_self_(weak_factory_.GetWeakPtr()) {
  CHECK(loop_) << "RunLoop needs a MessageLoop on the thread";
}

RunLoop::~RunLoop() {
  CHECK(!running_) << "RunLoop destroyed while running";
}

void RunLoop::Run() {
  if (!BeforeRun())
    return;
  // Tasks run inside a RunLoop even when it is nested in a task.
  const bool saved_nestable = loop_->nestable_tasks_allowed_;
  loop_->nestable_tasks_allowed_ = true;
  loop_->pump_->Run(loop_);
  // The saved value is put back after the pump returns, so an enclosing task keeps its own nesting
  // setting.
  loop_->nestable_tasks_allowed_ = saved_nestable;
  AfterRun();
}

void RunLoop::RunUntilIdle() {
  quit_when_idle_received_ = true;
  Run();
}

void RunLoop::Quit() {
  if (!origin_task_runner_->BelongsToCurrentThread()) {
    // If the RunLoop is destroyed before the posted task runs, weak.get() is null and the task
    // does nothing.
    WeakPtr<RunLoop> weak = weak_self_;
    origin_task_runner_->PostTask(FROM_HERE, [weak] {
      if (RunLoop* self = weak.get())
        self->Quit();
    });
    return;
  }
  quit_called_ = true;
  // Only the innermost running loop stops the pump directly. An outer loop just records
  // quit_called_, and the inner loop's AfterRun() passes the quit on.
  if (running_ && loop_->run_loop_ == this)
    loop_->pump_->Quit();
}

void RunLoop::QuitWhenIdle() {
  if (!origin_task_runner_->BelongsToCurrentThread()) {
    WeakPtr<RunLoop> weak = weak_self_;
    origin_task_runner_->PostTask(FROM_HERE, [weak] {
      if (RunLoop* self = weak.get())
        self->QuitWhenIdle();
    });
    return;
  }
  quit_when_idle_received_ = true;
}

RepeatingClosure RunLoop::QuitClosure() {
  WeakPtr<RunLoop> weak = weak_self_;
  scoped_refptr<SingleThreadTaskRunner> runner = origin_task_runner_;
  return [weak, runner] {
    ProxyToTaskRunner(runner, [weak] {
      if (RunLoop* self = weak.get())
        self->Quit();
    });
  };
}

RepeatingClosure RunLoop::QuitWhenIdleClosure() {
  WeakPtr<RunLoop> weak = weak_self_;
  scoped_refptr<SingleThreadTaskRunner> runner = origin_task_runner_;
  return [weak, runner] {
    ProxyToTaskRunner(runner, [weak] {
      if (RunLoop* self = weak.get())
        self->QuitWhenIdle();
    });
  };
}

// static
void RunLoop::QuitCurrentDeprecated() {
  MessageLoop* loop = MessageLoop::current();
  if (loop && loop->run_loop_)
    loop->run_loop_->Quit();
}

// static
void RunLoop::QuitCurrentWhenIdleDeprecated() {
  MessageLoop* loop = MessageLoop::current();
  if (loop && loop->run_loop_)
    loop->run_loop_->QuitWhenIdle();
}

// static
RepeatingClosure RunLoop::QuitCurrentWhenIdleClosureDeprecated() {
  return [] { RunLoop::QuitCurrentWhenIdleDeprecated(); };
}

// static
bool RunLoop::IsRunningOnCurrentThread() {
  MessageLoop* loop = MessageLoop::current();
  return loop && loop->run_loop_;
}

bool RunLoop::BeforeRun() {
  // Run() and RunUntilIdle() each use up the single allowed run, so a second call fails this
  // CHECK.
  CHECK(!run_called_) << "a RunLoop runs once";
  run_called_ = true;
  // Quit before Run: return at once.
  if (quit_called_)
    return false;
  previous_run_loop_ = loop_->run_loop_;
  loop_->run_loop_ = this;
  running_ = true;
  return true;
}

void RunLoop::AfterRun() {
  running_ = false;
  // Restores the outer loop as current. If Quit() reached that outer loop while this one ran, the
  // pump was not stopped for it then, so it is stopped now and the outer Run() returns as well.
  loop_->run_loop_ = previous_run_loop_;
  // An outer loop quit while this one ran.
  if (previous_run_loop_ && previous_run_loop_->quit_called_)
    loop_->pump_->Quit();
}

}  // namespace base
