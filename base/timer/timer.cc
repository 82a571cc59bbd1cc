/*
 * Schedules the user task as a delayed task that holds only a weak pointer to the timer;
 * invalidating the weak pointers, in Stop or Reset, turns any already posted run into a no-op.
 * Repeating timers repost before running the task, while one-shot timers mark themselves stopped
 * first.
 */
#include "base/timer/timer.h"

#include <utility>

#include "base/logging.h"
#include "base/thread_task_runner_handle.h"

namespace base {

TimerBase::~TimerBase() = default;

void TimerBase::SetTaskRunner(
    scoped_refptr<SingleThreadTaskRunner> task_runner) {
  task_runner_ = std::move(task_runner);
}

void TimerBase::Start(const Location& posted_from,
                      TimeDelta delay,
                      RepeatingClosure task) {
  posted_from_ = posted_from;
  delay_ = delay;
  user_task_ = std::move(task);
  Reset();
}

void TimerBase::Stop() {
  is_running_ = false;
  weak_factory_.InvalidateWeakPtrs();
  if (!repeating_)
    user_task_ = nullptr;
}

void TimerBase::Reset() {
  // Without a task, as after a one-shot ran or stopped, Reset does nothing.
  if (!user_task_)
    return;
  weak_factory_.InvalidateWeakPtrs();
  is_running_ = true;
  PostNewTask();
}

void TimerBase::PostNewTask() {
  scoped_refptr<SingleThreadTaskRunner> runner =
      task_runner_ ? task_runner_ : ThreadTaskRunnerHandle::Get();
  CHECK(runner) << "a timer needs a message loop";
  WeakPtr<TimerBase> weak = weak_factory_.GetWeakPtr();
  runner->PostDelayedTask(
      posted_from_,
      [weak] {
        if (TimerBase* timer = weak.get())
          timer->OnScheduledTaskInvoked();
      },
      delay_);
}

void TimerBase::OnScheduledTaskInvoked() {
  if (!is_running_)
    return;
  if (repeating_) {
    // Reposting before the run lets the task call Stop to cancel the next run.
    PostNewTask();
  } else {
    is_running_ = false;
  }
  RunUserTask();
}

void TimerBase::RunUserTask() {
  // Keep a copy: the task may restart or destroy the timer.
  RepeatingClosure task = user_task_;
  if (!repeating_)
    user_task_ = nullptr;
  if (task)
    task.Run();
}

void TimerBase::FireNowInternal() {
  if (!is_running_)
    return;
  // Copied before Stop, which clears user_task_ on a one-shot timer.
  RepeatingClosure task = user_task_;
  Stop();
  if (task)
    task.Run();
}

void OneShotTimer::FireNow() {
  FireNowInternal();
}

}  // namespace base
