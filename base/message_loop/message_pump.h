#ifndef BASE_MESSAGE_LOOP_MESSAGE_PUMP_H_
#define BASE_MESSAGE_LOOP_MESSAGE_PUMP_H_

#include "base/time/time.h"

namespace base {

// The part of a message loop that waits for work: a condition variable, an
// epoll set or the GLib main context.
class MessagePump {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Runs one ready task; true when it did (more may be waiting).
    virtual bool DoWork() = 0;
    // Runs one due delayed task; stores the due time of the next one in
    // |next_delayed_work_time| (null when none). True when a task ran.
    virtual bool DoDelayedWork(TimeTicks* next_delayed_work_time) = 0;
    // Called when nothing is ready; true when it found more to do.
    virtual bool DoIdleWork() = 0;
  };

  virtual ~MessagePump() = default;

  // Runs until Quit() is called for this Run (nesting is allowed).
  virtual void Run(Delegate* delegate) = 0;
  // Makes the innermost Run return after the current piece of work.
  virtual void Quit() = 0;
  // Wakes the pump to call DoWork. Safe from any thread.
  virtual void ScheduleWork() = 0;
  // Sets the due time of the earliest delayed task. Loop thread only.
  virtual void ScheduleDelayedWork(const TimeTicks& delayed_work_time) = 0;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_PUMP_H_
