#ifndef BASE_TIMER_TIMER_H_
#define BASE_TIMER_TIMER_H_

#include "base/bind.h"
#include "base/callback.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/single_thread_task_runner.h"
#include "base/time/time.h"

namespace base {

// Runs a task after a delay (once or repeatedly) on the thread that
// started it. Stopping or destroying the timer cancels the pending run.
class TimerBase {
 public:
  TimerBase(const TimerBase&) = delete;
  TimerBase& operator=(const TimerBase&) = delete;
  virtual ~TimerBase();

  bool IsRunning() const { return is_running_; }
  TimeDelta GetCurrentDelay() const { return delay_; }
  // Runs on this runner instead of the current thread's (before Start).
  void SetTaskRunner(scoped_refptr<SingleThreadTaskRunner> task_runner);

  void Start(const Location& posted_from,
             TimeDelta delay,
             RepeatingClosure task);
  template <class Receiver>
  void Start(const Location& posted_from,
             TimeDelta delay,
             Receiver* receiver,
             void (Receiver::*method)()) {
    Start(posted_from, delay, BindRepeating(method, Unretained(receiver)));
  }
  void Stop();
  // Restarts the delay with the same task.
  void Reset();

 protected:
  explicit TimerBase(bool repeating) : repeating_(repeating) {}

  void RunUserTask();
  // Stops the timer and runs its task now.
  void FireNowInternal();

 private:
  void PostNewTask();
  void OnScheduledTaskInvoked();

  const bool repeating_;
  bool is_running_ = false;
  Location posted_from_;
  TimeDelta delay_;
  RepeatingClosure user_task_;
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  WeakPtrFactory<TimerBase> weak_factory_{this};
};

class OneShotTimer : public TimerBase {
 public:
  OneShotTimer() : TimerBase(false) {}
  // Runs the pending task now (and stops).
  void FireNow();
};

class RepeatingTimer : public TimerBase {
 public:
  RepeatingTimer() : TimerBase(true) {}
};

}  // namespace base

#endif  // BASE_TIMER_TIMER_H_
