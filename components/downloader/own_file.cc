#include "components/downloader/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace cv_paxkit {

int OpenOwnFile(const std::string& path, int flags) {
  // Without O_NONBLOCK, opening a FIFO waits for its other end; for a
  // regular file the flag changes nothing.
  const int open_flags = flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int round = 0; round < 2; ++round) {
    const int fd = open(path.c_str(), open_flags, 0644);
    if (fd >= 0) {
      struct stat st;
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return fd;
      close(fd);
    } else if (errno != ELOOP && errno != EISDIR && errno != ENXIO &&
               errno != ENODEV && errno != ETXTBSY) {
      return -1;  // Nothing there (ENOENT), EEXIST for O_EXCL, or trouble.
    }
    RemoveOwnName(path);
    if (!(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
  }
  errno = EEXIST;  // Something came back at once.
  return -1;
}

void RemoveOwnName(const std::string& path) {
  if (unlink(path.c_str()) == 0 || errno == ENOENT)
    return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool IsOwnFile(const std::string& path, int64_t* size) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return false;
  if (!S_ISREG(st.st_mode)) {
    RemoveOwnName(path);
    return false;
  }
  if (size)
    *size = st.st_size;
  return true;
}

}  // namespace cv_paxkit
