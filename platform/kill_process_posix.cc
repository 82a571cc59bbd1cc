#include "platform/kill_process.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/posix/eintr_wrapper.h"
#include "base/time/time.h"

namespace platform {

namespace {

constexpr int kWaitMs = 1000;

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// State letter of /proc/<pid>/stat, or 0 when unreadable.
char ProcessState(pid_t pid) {
  std::string stat;
  base::ReadFileToStringWithMaxSize(
      base::FilePath("/proc/" + std::to_string(pid) + "/stat"), &stat, 4096);
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size())
    return 0;
  return stat[paren + 2];
}

// The executable file name of `pid`: the target of /proc/<pid>/exe, else the
// first word of its command line, else its command name.
std::string ExecutableName(pid_t pid) {
  std::string dir = "/proc/" + std::to_string(pid);
  char target[PATH_MAX];
  ssize_t length = readlink((dir + "/exe").c_str(), target, sizeof(target));
  if (length > 0 && static_cast<size_t>(length) < sizeof(target)) {
    std::string path(target, static_cast<size_t>(length));
    constexpr char kDeleted[] = " (deleted)";
    if (path.size() > sizeof(kDeleted) - 1 &&
        path.compare(path.size() - (sizeof(kDeleted) - 1), std::string::npos,
                     kDeleted) == 0) {
      path.resize(path.size() - (sizeof(kDeleted) - 1));
    }
    return BaseNameOf(path);
  }
  std::string cmdline;
  base::ReadFileToStringWithMaxSize(base::FilePath(dir + "/cmdline"), &cmdline,
                                    PATH_MAX);
  if (!cmdline.empty())
    return BaseNameOf(std::string(cmdline.c_str()));
  std::string comm;
  base::ReadFileToStringWithMaxSize(base::FilePath(dir + "/comm"), &comm, 64);
  if (!comm.empty() && comm.back() == '\n')
    comm.pop_back();
  return comm;
}

bool HasEnded(pid_t pid) {
  char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

int OpenProcessFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool SignalThrough(int pidfd, int signal_number) {
  return syscall(SYS_pidfd_send_signal, pidfd, signal_number, nullptr, 0) == 0;
}

}  // namespace

OpenedProcess::OpenedProcess(OpenedProcess&& other) noexcept
    : fd_(other.fd_), pid_(other.pid_) {
  other.fd_ = -1;
}

OpenedProcess& OpenedProcess::operator=(OpenedProcess&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      close(fd_);
    fd_ = other.fd_;
    pid_ = other.pid_;
    other.fd_ = -1;
  }
  return *this;
}

OpenedProcess::~OpenedProcess() {
  if (fd_ >= 0)
    close(fd_);
}

std::vector<OpenedProcess> OpenProcessesByName(const std::string& name) {
  return std::move(OpenProcessesByNames({name}).front());
}

std::vector<std::vector<OpenedProcess>> OpenProcessesByNames(
    const std::vector<std::string>& names) {
  std::vector<std::vector<OpenedProcess>> processes(names.size());
  DIR* proc = opendir("/proc");
  if (!proc)
    return processes;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long number = strtol(entry->d_name, &end, 10);
    if (number <= 0 || *end != '\0' || number == self)
      continue;
    const pid_t pid = static_cast<pid_t>(number);
    // Only processes of those names are opened; the walk runs at every
    // start and before every worker start, over every process of the
    // machine, so each process's name is read once for all the names.
    const std::string exe_name = ExecutableName(pid);
    const auto named = std::find(names.begin(), names.end(), exe_name);
    if (exe_name.empty() || named == names.end())
      continue;
    // The process is opened, then its name read again: that read counts
    // only when the opened process still exists after it, so the number was
    // not given to another process in between.
    OpenedProcess process(OpenProcessFd(pid), pid);
    if (process.fd() < 0 && errno != ENOSYS)
      continue;  // gone, or not ours to open
    if (ExecutableName(pid) != exe_name || HasEnded(pid))
      continue;  // another program, or already ended and waiting to be reaped
    if (process.fd() >= 0 && !SignalThrough(process.fd(), 0))
      continue;  // ended while its name was read
    processes[named - names.begin()].push_back(std::move(process));
  }
  closedir(proc);
  return processes;
}

void KillAndWait(const OpenedProcess& process) {
  if (process.fd() >= 0) {
    if (SignalThrough(process.fd(), SIGKILL)) {
      pollfd poll_fd = {process.fd(), POLLIN, 0};
      HANDLE_EINTR(poll(&poll_fd, 1, kWaitMs));
    }
    return;
  }
  // Kernels without process descriptors: signal and poll the state.
  if (kill(process.pid(), SIGKILL) != 0)
    return;
  base::TimeTicks deadline =
      base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(kWaitMs);
  while (!HasEnded(process.pid()) && base::TimeTicks::Now() < deadline)
    usleep(5000);
}

void KillProcessesByName(const std::string& exe_name_utf8) {
  KillProcessesByNames({exe_name_utf8});
}

void KillProcessesByNames(const std::vector<std::string>& exe_names_utf8) {
  for (const auto& named : OpenProcessesByNames(exe_names_utf8)) {
    for (const OpenedProcess& process : named)
      KillAndWait(process);
  }
}

}  // namespace platform
