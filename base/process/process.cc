/*
 * Process handles on one child share a ProcessRecord through a shared_ptr. The record holds the
 * child's pidfd plus its exit state, guarded by the record's mutex. Waiting polls the pidfd until
 * it is readable, then reaps with waitid(P_PIDFD, WNOHANG) and turns the result into an exit code
 * through ExitCodeForSignal. When the last handle goes away before the child has ended, the pidfd
 * moves to a process-wide abandoned list. Each later record destruction retries that list, so such
 * children are reaped once they end.
 */
#include "base/process/process.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/posix/eintr_wrapper.h"
#include "base/process/kill.h"

namespace base {

namespace internal {

// What all handles on one child share.
struct ProcessRecord {
  ProcessRecord(ProcessId pid, int pidfd) : pid(pid), pidfd(pidfd) {}
  ~ProcessRecord();

  // Reaps the child when it has ended. Call with `lock` held.
  bool TryReapLocked();

  // pid and pidfd are fixed for the record's life. The record owns the pidfd and closes it when
  // the child is known to have ended, or hands it to the abandoned list otherwise.
  const ProcessId pid;
  const int pidfd;
  std::mutex lock;
  bool exited = false;
  int exit_code = 0;
  // Set by the first Terminate call; later calls leave it as it is.
  std::optional<int> requested_exit_code;
};

namespace {

// Called through syscall(): some C library headers declare these without C
// linkage.
int PidfdOpen(ProcessId pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int PidfdSendSignal(int pidfd, int signal) {
  return static_cast<int>(
      syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Children whose last handle went away before they ended. They are reaped
// whenever another handle is dropped, so they do not linger as zombies.
std::mutex& AbandonedLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::pair<ProcessId, int>>& Abandoned() {
  // The vector is heap-allocated and never freed, so it is never destroyed.
  static auto* list = new std::vector<std::pair<ProcessId, int>>();
  return *list;
}

bool ReapNoHang(int pidfd, siginfo_t* info) {
  *info = {};
  int rv;
  rv = HANDLE_EINTR(
      waitid(P_PIDFD, static_cast<id_t>(pidfd), info, WEXITED | WNOHANG));
  // ECHILD also counts as ended, with si_pid left at 0. TryReapLocked turns that case into exit
  // code 0.
  if (rv < 0)
    return errno == ECHILD;  // Reaped elsewhere: nothing more to learn.
  return info->si_pid != 0;
}

// Takes AbandonedLock itself, so callers must not hold it. Entries whose child is still running
// stay for the next sweep.
void ReapAbandoned() {
  std::lock_guard<std::mutex> guard(AbandonedLock());
  auto& list = Abandoned();
  for (auto it = list.begin(); it != list.end();) {
    siginfo_t info;
    if (ReapNoHang(it->second, &info)) {
      close(it->second);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

ProcessRecord::~ProcessRecord() {
  // Runs when the last handle drops the record, so no other thread can hold `lock`.
  bool ended = exited;
  if (!ended) {
    siginfo_t info;
    ended = ReapNoHang(pidfd, &info);
  }
  if (ended) {
    close(pidfd);
  } else {
    std::lock_guard<std::mutex> guard(AbandonedLock());
    // The pidfd stays open, because it is the only means left to reap this child later.
    Abandoned().emplace_back(pid, pidfd);
  }
  ReapAbandoned();
}

// On the first success the result is stored, so every handle then reads the same code. Example:
// SIGKILL after Terminate(3) gives si_code CLD_KILLED and si_status SIGKILL, which becomes 3.
bool ProcessRecord::TryReapLocked() {
  if (exited)
    return true;
  siginfo_t info;
  if (!ReapNoHang(pidfd, &info))
    return false;
  exited = true;
  if (info.si_pid == 0) {
    // Somebody else reaped the child; its code can't be read.
    exit_code = 0;
  } else if (info.si_code == CLD_EXITED) {
    exit_code = info.si_status;
  } else {
    exit_code = ExitCodeForSignal(info.si_status, requested_exit_code);
  }
  return true;
}

}  // namespace internal

Process::Process() = default;
Process::Process(Process&& other) noexcept = default;
Process& Process::operator=(Process&& other) noexcept = default;
Process::~Process() = default;

Process::Process(std::shared_ptr<internal::ProcessRecord> record)
    : record_(std::move(record)) {}

// static
Process Process::AdoptChild(ProcessId pid) {
  // A negative result means no pidfd, so no record is made.
  int fd = internal::PidfdOpen(pid);
  if (fd < 0)
    return Process();
  return Process(std::make_shared<internal::ProcessRecord>(pid, fd));
}

bool Process::IsValid() const {
  return record_ != nullptr;
}

ProcessId Process::Pid() const {
  return record_ ? record_->pid : kNullProcessId;
}

// Copies the shared_ptr; both handles see one exit state.
Process Process::Duplicate() const {
  return Process(record_);
}

void Process::Close() {
  // When this was the last handle, the record's destructor runs here.
  record_.reset();
}

int Process::pidfd() const {
  return record_ ? record_->pidfd : -1;
}

// The check and the signal happen under the record lock, so no other handle can reap the child in
// between. Signalling through the pidfd reaches this child even after its pid could have been
// reused.
bool Process::Terminate(int exit_code, bool wait) const {
  if (!record_)
    return false;
  {
    std::lock_guard<std::mutex> guard(record_->lock);
    if (record_->exited)
      return false;
    if (!record_->requested_exit_code)
      record_->requested_exit_code = exit_code;
    if (internal::PidfdSendSignal(record_->pidfd, SIGKILL) != 0)
      return false;
  }
  // The wait runs after the lock is released, because WaitForExitWithTimeout takes the same
  // non-recursive mutex.
  if (wait)
    WaitForExitWithTimeout(TimeDelta::FromSeconds(60), nullptr);
  return true;
}

bool Process::WaitForExit(int* exit_code) const {
  // A negative timeout means no deadline.
  return WaitForExitWithTimeout(TimeDelta::FromMilliseconds(-1), exit_code);
}

bool Process::WaitForExitWithTimeout(TimeDelta timeout, int* exit_code) const {
  if (!record_)
    return false;
  const bool forever = timeout < TimeDelta();
  const TimeTicks deadline = TimeTicks::Now() + timeout;
  // Each pass first tries to reap under the lock, then blocks on the pidfd without the lock, so
  // other handles can reap or terminate meanwhile.
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(record_->lock);
      if (record_->TryReapLocked()) {
        if (exit_code)
          *exit_code = record_->exit_code;
        return true;
      }
    }
    int wait_ms = -1;
    if (!forever) {
      const TimeDelta left = deadline - TimeTicks::Now();
      if (left <= TimeDelta())
        return false;
      // The added millisecond rounds up, so a remainder below one millisecond does not become a 0
      // ms poll that spins.
      wait_ms = static_cast<int>(left.InMilliseconds()) + 1;
    }
    pollfd pfd = {record_->pidfd, POLLIN, 0};
    // The poll result is not checked. An interrupted or timed-out poll just loops, and the next
    // pass rechecks both the child and the deadline.
    poll(&pfd, 1, wait_ms);
  }
}

}  // namespace base
