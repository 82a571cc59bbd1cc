#include "platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "platform/known_folders.h"

namespace platform {

namespace {

// The process's single-instance lock; never closed by the program, so the
// lock lives exactly as long as the process.
int g_instance_fd = -1;
std::mutex g_instance_lock;

// The folder made in the cache folder when the run-time folder cannot be
// used.
constexpr char kLockFolderName[] = "single-instance";

uint64_t Fnv1a64(std::string_view text, uint64_t seed) {
  uint64_t hash = seed;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The lock file's name for `instance_name`: two digests of the whole name,
// so any path gives a short name without separators.
std::string LockFileName(const std::string& instance_name) {
  char name[64];
  snprintf(name, sizeof(name), "instance-%016llx%016llx.lock",
           static_cast<unsigned long long>(
               Fnv1a64(instance_name, 0xcbf29ce484222325ULL)),
           static_cast<unsigned long long>(
               Fnv1a64(instance_name, 0x84222325cbf29ce4ULL)));
  return name;
}

// Whether `path` is a folder of the effective user that no one else may
// enter.
bool IsPrivateFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The folder of the lock files, or empty when none can be had.
std::string LockFolder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime))
    return runtime;
  const base::FilePath cache = GetCacheDir();
  if (cache.empty() || !base::CreateDirectory(cache)) {
    LOG(ERROR) << "single-instance: no folder for the lock";
    return std::string();
  }
  std::string folder = cache.Append(kLockFolderName).value();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    PLOG(ERROR) << "single-instance: " << folder;
    return std::string();
  }
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != geteuid()) {
    LOG(ERROR) << "single-instance: " << folder
               << " is not a folder of this user";
    return std::string();
  }
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    PLOG(ERROR) << "single-instance: " << folder;
    return std::string();
  }
  return folder;
}

}  // namespace

std::string MakeSingleInstanceName(std::string_view exe_path) {
  std::string folded(exe_path);
  for (char& c : folded) {
    if (c == '\\')
      c = '!';
  }
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return "Global\\" + folded;
}

bool AcquireSingleInstance(const std::string& name) {
  std::lock_guard<std::mutex> guard(g_instance_lock);
  if (g_instance_fd >= 0) {
    close(g_instance_fd);
    g_instance_fd = -1;
  }
  const std::string folder = LockFolder();
  if (folder.empty())
    return false;
  const std::string path = folder + "/" + LockFileName(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    PLOG(ERROR) << "single-instance: " << path;
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK)
      return true;
    errno = error;
    PLOG(ERROR) << "single-instance lock: " << path;
    return false;
  }
  g_instance_fd = fd;
  return false;
}

bool IsAlreadyRunning() {
  base::FilePath exe;
  base::PathService::Get(base::FILE_EXE, &exe);
  return AcquireSingleInstance(MakeSingleInstanceName(exe.value()));
}

}  // namespace platform
