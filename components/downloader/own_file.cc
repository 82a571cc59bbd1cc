#include "components/downloader/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
      const bool folder = S_ISDIR(st.st_mode);
      close(fd);
      if (folder) {
        errno = EISDIR;
        return -1;
      }
    } else if (errno != ELOOP && errno != ENXIO && errno != ENODEV &&
               errno != ETXTBSY) {
      // Nothing there (ENOENT), a folder (EISDIR), EEXIST for O_EXCL, or
      // trouble.
      return -1;
    }
    // A link, FIFO or device: unlinking removes only the name.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
      return -1;
    if (!(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
  }
  errno = EEXIST;  // Something came back at once.
  return -1;
}

OwnName LookAtOwnName(const std::string& path, int64_t* size) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return OwnName::kAbsent;
  if (S_ISDIR(st.st_mode))
    return OwnName::kFolder;
  if (!S_ISREG(st.st_mode))
    return OwnName::kOther;
  if (size)
    *size = st.st_size;
  return OwnName::kFile;
}

FileIdentity IdentityOf(int fd) {
  FileIdentity file;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0)
    file = {st.st_dev, st.st_ino, true};
  return file;
}

bool IsStillAt(const std::string& path, const FileIdentity& file) {
  struct stat st;
  return file.known && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_dev == file.device && st.st_ino == file.inode;
}

}  // namespace cv_paxkit
