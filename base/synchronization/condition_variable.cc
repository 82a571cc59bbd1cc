/*
 * Each wait releases the caller's held Lock while blocked and holds it again before returning.
 */
#include "base/synchronization/condition_variable.h"

#include <chrono>

namespace base {

void ConditionVariable::Wait() {
  cv_.wait(*lock_);
}

void ConditionVariable::TimedWait(const TimeDelta& max_time) {
  cv_.wait_for(*lock_, std::chrono::microseconds(max_time.InMicroseconds()));
}

}  // namespace base
