#ifndef BASE_PENDING_TASK_H_
#define BASE_PENDING_TASK_H_

#include <stdint.h>

#include "base/callback.h"
#include "base/location.h"
#include "base/time/time.h"

namespace base {

// A task waiting in a message loop's queue.
struct PendingTask {
  PendingTask() = default;
  PendingTask(const Location& posted_from,
              OnceClosure task,
              TimeTicks delayed_run_time = TimeTicks(),
              uint64_t sequence_num = 0)
      : task(std::move(task)),
        posted_from(posted_from),
        delayed_run_time(delayed_run_time),
        sequence_num(sequence_num) {}

  // Orders delayed tasks: earlier due time first, then posting order.
  bool operator<(const PendingTask& other) const {
    if (delayed_run_time != other.delayed_run_time)
      return delayed_run_time < other.delayed_run_time;
    return sequence_num < other.sequence_num;
  }

  OnceClosure task;
  Location posted_from;
  TimeTicks delayed_run_time;  // Null for tasks that are ready at once.
  uint64_t sequence_num = 0;
};

}  // namespace base

#endif  // BASE_PENDING_TASK_H_
