#ifndef BASE_THREADING_PLATFORM_THREAD_H_
#define BASE_THREADING_PLATFORM_THREAD_H_

#include <sys/types.h>

#include <string>

#include "base/time/time.h"

namespace base {

using PlatformThreadId = pid_t;
const PlatformThreadId kInvalidThreadId = 0;

class PlatformThread {
 public:
  // The kernel's id of the calling thread (gettid).
  static PlatformThreadId CurrentId();
  static void YieldCurrentThread();
  static void Sleep(TimeDelta duration);

  // Names the calling thread: the full name is kept for GetName(); the OS
  // name is cut to 15 bytes.
  static void SetName(const std::string& name);
  // The full name of the calling thread, "" when it was never named.
  static const std::string& GetName();

  PlatformThread() = delete;
};

}  // namespace base

#endif  // BASE_THREADING_PLATFORM_THREAD_H_
