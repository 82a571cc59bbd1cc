#include "platform/single_instance.h"

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "base/files/file_path.h"
#include "base/logging.h"
#include "base/path_service.h"

namespace platform {

namespace {

// The process's single-instance handle; never closed by the program, so
// the name lives exactly as long as the process.
int g_instance_fd = -1;
std::mutex g_instance_lock;

uint64_t Fnv1a64(std::string_view text, uint64_t seed) {
  uint64_t hash = seed;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The abstract socket name for `name` held by the user `uid`: the abstract
// namespace is shared by every user of the machine, so the user's id is
// part of the name and another user cannot hold a player's name. Names that
// do not fit keep their start and end in "#" plus 32 hexadecimal digits of
// two digests.
std::string AbstractName(const std::string& instance_name, uid_t uid) {
  constexpr size_t kMax = sizeof(sockaddr_un::sun_path) - 1;
  std::string name = std::to_string(uid) + ":" + instance_name;
  if (name.size() <= kMax)
    return name;
  char digest[40];
  snprintf(
      digest, sizeof(digest), "#%016llx%016llx",
      static_cast<unsigned long long>(Fnv1a64(name, 0xcbf29ce484222325ULL)),
      static_cast<unsigned long long>(Fnv1a64(name, 0x84222325cbf29ce4ULL)));
  return name.substr(0, kMax - strlen(digest)) + digest;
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
  std::string abstract_name = AbstractName(name, geteuid());
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace.
  memcpy(address.sun_path + 1, abstract_name.data(), abstract_name.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                            1 + abstract_name.size());

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    PLOG(ERROR) << "single-instance socket";
    return false;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    int error = errno;
    close(fd);
    if (error == EADDRINUSE || error == EACCES)
      return true;
    errno = error;
    PLOG(ERROR) << "single-instance bind";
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
