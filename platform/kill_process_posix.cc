#include "platform/kill_process.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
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

std::vector<pid_t> FindProcesses(const std::string& name) {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc)
    return pids;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == self)
      continue;
    char state = ProcessState(static_cast<pid_t>(pid));
    if (state == 0 || state == 'Z' || state == 'X')
      continue;  // gone, or already ended and waiting to be reaped
    if (ExecutableName(static_cast<pid_t>(pid)) == name)
      pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return pids;
}

bool HasEnded(pid_t pid) {
  char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

void KillAndWait(pid_t pid) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    if (syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0) {
      pollfd poll_fd = {pidfd, POLLIN, 0};
      while (poll(&poll_fd, 1, kWaitMs) < 0 && errno == EINTR) {
      }
    }
    close(pidfd);
    return;
  }
  if (errno != ENOSYS)
    return;  // gone or not ours to open
  // Kernels without process descriptors: signal and poll the state.
  if (kill(pid, SIGKILL) != 0)
    return;
  base::TimeTicks deadline =
      base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(kWaitMs);
  while (!HasEnded(pid) && base::TimeTicks::Now() < deadline)
    usleep(5000);
}

}  // namespace

void KillProcessesByName(const std::string& exe_name_utf8) {
  if (exe_name_utf8.empty())
    return;
  for (pid_t pid : FindProcesses(exe_name_utf8))
    KillAndWait(pid);
}

}  // namespace platform
