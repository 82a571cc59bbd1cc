/*
 * Runs a delegate's work and sleeps on a condition variable between pieces of work. Run
 * interleaves DoWork, DoDelayedWork and DoIdleWork, and sleeps only when none did anything, until
 * ScheduleWork sets have_work_ or the next delayed due time passes. Quit clears keep_running_,
 * which is checked after each delegate call; nested Run calls save and restore it.
 */
#include "base/message_loop/message_pump_default.h"

#include <chrono>

namespace base {

MessagePumpDefault::MessagePumpDefault() = default;
MessagePumpDefault::~MessagePumpDefault() = default;

void MessagePumpDefault::Run(Delegate* delegate) {
  // Saved so that a nested Run's quit does not end the outer one.
  const bool saved_keep_running = keep_running_;
  keep_running_ = true;
  for (;;) {
    bool did_work = delegate->DoWork();
    if (!keep_running_)
      break;
    did_work |= delegate->DoDelayedWork(&delayed_work_time_);
    if (!keep_running_)
      break;
    if (did_work)
      continue;
    did_work = delegate->DoIdleWork();
    if (!keep_running_)
      break;
    if (did_work)
      continue;

    std::unique_lock<std::mutex> hold(lock_);
    if (delayed_work_time_.is_null()) {
      // The predicate covers spurious wake-ups and a ScheduleWork that came before the wait began.
      event_.wait(hold, [this] { return have_work_; });
    } else {
      TimeDelta delay = delayed_work_time_ - TimeTicks::Now();
      // A due time already passed skips the wait, and the loop goes on to run the task.
      if (delay.is_positive()) {
        event_.wait_for(hold, std::chrono::microseconds(delay.InMicroseconds()),
                        [this] { return have_work_; });
      }
    }
    // Reset under the lock, so a ScheduleWork that comes after this still wakes the next wait.
    have_work_ = false;
  }
  keep_running_ = saved_keep_running;
}

void MessagePumpDefault::Quit() {
  keep_running_ = false;
}

void MessagePumpDefault::ScheduleWork() {
  std::lock_guard<std::mutex> hold(lock_);
  have_work_ = true;
  event_.notify_one();
}

void MessagePumpDefault::ScheduleDelayedWork(
    const TimeTicks& delayed_work_time) {
  // Only called on the loop's thread, so the next wait sees it.
  delayed_work_time_ = delayed_work_time;
}

}  // namespace base
