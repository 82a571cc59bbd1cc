#ifndef BASE_THREADING_THREAD_CHECKER_H_
#define BASE_THREADING_THREAD_CHECKER_H_

#include <mutex>

#include "base/logging.h"
#include "base/threading/platform_thread.h"

namespace base {

// Tells whether calls come from the thread that first used the object.
class ThreadChecker {
 public:
  ThreadChecker() : thread_id_(PlatformThread::CurrentId()) {}

  bool CalledOnValidThread() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (thread_id_ == kInvalidThreadId)
      thread_id_ = PlatformThread::CurrentId();
    return thread_id_ == PlatformThread::CurrentId();
  }
  // The next call binds the checker to its thread.
  void DetachFromThread() {
    std::lock_guard<std::mutex> hold(lock_);
    thread_id_ = kInvalidThreadId;
  }

 private:
  mutable std::mutex lock_;
  mutable PlatformThreadId thread_id_;
};

using SequenceChecker = ThreadChecker;

}  // namespace base

#define THREAD_CHECKER(name) ::base::ThreadChecker name
#define SEQUENCE_CHECKER(name) ::base::SequenceChecker name
#define DCHECK_CALLED_ON_VALID_THREAD(name) DCHECK((name).CalledOnValidThread())
#define DCHECK_CALLED_ON_VALID_SEQUENCE(name) \
  DCHECK((name).CalledOnValidThread())
#define DETACH_FROM_THREAD(name) (name).DetachFromThread()
#define DETACH_FROM_SEQUENCE(name) (name).DetachFromThread()

#endif  // BASE_THREADING_THREAD_CHECKER_H_
