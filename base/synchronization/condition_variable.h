/*
 * Pairs a standard condition variable with a caller-owned Lock so that threads can sleep until
 * another thread calls Signal, which wakes one waiter, or Broadcast, which wakes all of them. The
 * Lock must be held across each Wait.
 */
#ifndef BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
#define BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_

#include <condition_variable>

#include "base/synchronization/lock.h"
#include "base/time/time.h"

namespace base {

// Waits on a base::Lock that the caller holds.
class ConditionVariable {
 public:
  explicit ConditionVariable(Lock* user_lock) : lock_(user_lock) {}
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  void Wait();
  void TimedWait(const TimeDelta& max_time);
  void Broadcast() { cv_.notify_all(); }
  void Signal() { cv_.notify_one(); }

 private:
  // Not owned; the Lock must still exist whenever Wait or TimedWait runs.
  Lock* lock_;
  // The `_any` variant is needed because it waits on a Lock rather than a std::mutex.
  std::condition_variable_any cv_;
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
