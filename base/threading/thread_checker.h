#ifndef BASE_THREADING_THREAD_CHECKER_H_
#define BASE_THREADING_THREAD_CHECKER_H_

#include <atomic>

#include "base/logging.h"
#include "base/threading/platform_thread.h"

// Checks that an object that is not thread-safe is used on one thread:
//
//   class TaskMgr {
//     ...
//     void AddTask(...) {
//       DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
//       ...
//     }
//    private:
//     THREAD_CHECKER(thread_checker_);
//   };
//
// The checker is bound to the thread that creates it, or, after
// DETACH_FROM_THREAD, to the next thread that checks it. A call from
// another thread is a CHECK failure whose text names the task that was
// running (see TaskAnnotator). Where DCHECKs are off the macros compile to
// nothing and the member does not exist.

namespace base {

class ThreadChecker {
 public:
  ThreadChecker() : thread_id_(PlatformThread::CurrentId()) {}
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // True on the bound thread; binds a detached checker to the caller.
  bool CalledOnValidThread() const {
    const PlatformThreadId current = PlatformThread::CurrentId();
    PlatformThreadId bound = kInvalidThreadId;
    if (thread_id_.compare_exchange_strong(bound, current))
      return true;
    return bound == current;
  }

  // The next call of CalledOnValidThread binds the checker to its thread.
  void DetachFromThread() { thread_id_.store(kInvalidThreadId); }

 private:
  mutable std::atomic<PlatformThreadId> thread_id_;
};

}  // namespace base

#if DCHECK_IS_ON()
#define THREAD_CHECKER(name) ::base::ThreadChecker name
#define DCHECK_CALLED_ON_VALID_THREAD(name) \
  CHECK((name).CalledOnValidThread()) << "Called on the wrong thread. "
#define DETACH_FROM_THREAD(name) (name).DetachFromThread()
#else
#define THREAD_CHECKER(name) static_assert(true, "")
#define DCHECK_CALLED_ON_VALID_THREAD(name) DCHECK(true)
#define DETACH_FROM_THREAD(name) ((void)0)
#endif

#endif  // BASE_THREADING_THREAD_CHECKER_H_
