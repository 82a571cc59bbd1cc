#include "base/threading/platform_thread.h"
#include "base/posix/eintr_wrapper.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace base {

namespace {
thread_local std::string g_thread_name;
}  // namespace

// static
PlatformThreadId PlatformThread::CurrentId() {
  static thread_local PlatformThreadId id =
      static_cast<PlatformThreadId>(syscall(SYS_gettid));
  return id;
}

// static
void PlatformThread::YieldCurrentThread() {
  sched_yield();
}

// static
void PlatformThread::Sleep(TimeDelta duration) {
  struct timespec ts = duration.ToTimeSpec();
  HANDLE_EINTR(nanosleep(&ts, &ts));
}

// static
void PlatformThread::SetName(const std::string& name) {
  g_thread_name = name;
  // The kernel keeps at most 15 bytes. The main thread is not renamed, as
  // that would change the name that tools like ps and killall see.
  if (CurrentId() == getpid())
    return;
  std::string os_name = name.substr(0, 15);
  pthread_setname_np(pthread_self(), os_name.c_str());
}

// static
const std::string& PlatformThread::GetName() {
  return g_thread_name;
}

}  // namespace base
