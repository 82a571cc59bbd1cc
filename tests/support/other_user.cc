/*
 * Runs a forked child as another user and synchronizes with it over two pipes. The child sends one
 * result byte on the first pipe, then blocks on the second until the destructor closes the
 * parent's end. The parent records its own failures as 'd' or 'p' and a child that never answered
 * as 'c'; the child reports 'h', 'u' or 'f'. held() turns that byte into success or an error text.
 * BindAbstractSocketName binds a name in Linux's abstract Unix socket namespace.
 */
#include "tests/support/other_user.h"

#include <grp.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace suite_test {

OtherUserProcess::OtherUserProcess(const std::function<bool()>& hold) {
  char runtime[] = "/tmp/other_user_XXXXXX";
  // The folder is handed to the other user so that its XDG_RUNTIME_DIR belongs to that user; chown
  // needs root.
  if (!mkdtemp(runtime) || chown(runtime, kUid, kUid) != 0) {
    result_ = 'd';
    return;
  }
  runtime_dir_ = runtime;
  int told[2], release[2];
  if (pipe(told) != 0) {
    result_ = 'p';
    return;
  }
  if (pipe(release) != 0) {
    close(told[0]);
    close(told[1]);
    result_ = 'p';
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(told[0]);
    close(release[1]);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    char result = 'h';
    // Groups are dropped and the group id set before the user id. After setresuid the process
    // would no longer have the privilege to change them.
    if (setgroups(0, nullptr) != 0 || setresgid(kUid, kUid, kUid) != 0 ||
        setresuid(kUid, kUid, kUid) != 0) {
      result = 'u';
    } else if (!hold()) {
      result = 'f';
    }
    (void)!write(told[1], &result, 1);
    // Blocks until the parent closes release_fd_ (read returns 0), keeping alive whatever `hold`
    // set up.
    char byte;
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  close(told[1]);
  close(release[0]);
  release_fd_ = release[1];
  // A failed fork, or a child that ends before writing its byte, leaves result_ as 'c'.
  if (pid_ < 0 || read(told[0], &result_, 1) != 1)
    result_ = 'c';
  close(told[0]);
}

OtherUserProcess::~OtherUserProcess() {
  // Closing the write end ends the child's blocking read. Without it, waitpid below would wait
  // forever.
  if (release_fd_ >= 0)
    close(release_fd_);
  if (pid_ > 0)
    waitpid(pid_, nullptr, 0);
  if (!runtime_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(runtime_dir_, ec);
  }
}

bool OtherUserProcess::held(std::string* error) const {
  switch (result_) {
    case 'h':
      return true;
    case 'u':
      *error = "could not become the other user";
      break;
    case 'f':
      *error = "the other user could not hold it";
      break;
    default:
      *error = "the other user's process did not start";
      break;
  }
  return false;
}

bool BindAbstractSocketName(const std::string& name) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path must hold the leading zero byte that marks the abstract namespace plus the name; no
  // terminator is needed.
  if (name.size() + 1 > sizeof(address.sun_path))
    return false;
  memcpy(address.sun_path + 1, name.data(), name.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The address length covers exactly the zero byte and the name, because abstract names are
  // delimited by length. On success the descriptor stays open, so the name stays bound while the
  // process lives.
  return fd >= 0 &&
         bind(fd, reinterpret_cast<sockaddr*>(&address),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                     name.size())) == 0;
}

}  // namespace suite_test
