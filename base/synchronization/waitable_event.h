#ifndef BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
#define BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_

#include <condition_variable>
#include <mutex>

#include "base/time/time.h"

namespace base {

// An event that threads wait for. Automatic reset: a successful wait
// resets it; manual: it stays signalled until Reset().
class WaitableEvent {
 public:
  enum class ResetPolicy { MANUAL, AUTOMATIC };
  enum class InitialState { SIGNALED, NOT_SIGNALED };

  explicit WaitableEvent(
      ResetPolicy reset_policy = ResetPolicy::MANUAL,
      InitialState initial_state = InitialState::NOT_SIGNALED);
  WaitableEvent(bool manual_reset, bool initially_signaled);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  ~WaitableEvent();

  void Reset();
  void Signal();
  // True when signalled (an automatic event is then reset).
  bool IsSignaled();
  void Wait();
  // True when signalled within |wait_delta|.
  bool TimedWait(const TimeDelta& wait_delta);

 private:
  bool manual_;
  bool signaled_;
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
