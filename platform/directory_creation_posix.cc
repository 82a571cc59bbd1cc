/*
 * Maps errno values to file error codes and creates a folder chain. CreateDirectoryWithFileError
 * lists the path and its ancestors from the root down, then walks them in that order. An existing
 * folder is passed over, an existing non-folder stops the walk, and a missing folder is made with
 * mode 0755, so each mkdir runs only after its parent exists.
 */
#include "platform/directory_creation.h"

#include <errno.h>
#include <sys/stat.h>

#include <vector>

namespace platform {

FileError FileErrorFromErrno(int error_number) {
  switch (error_number) {
    case 0:
      return FILE_OK;
    case ENOENT:
      return FILE_ERROR_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return FILE_ERROR_ACCESS_DENIED;
    case EBUSY:
    case ETXTBSY:
      return FILE_ERROR_IN_USE;
    case EEXIST:
      return FILE_ERROR_EXISTS;
    case EMFILE:
    case ENFILE:
      return FILE_ERROR_TOO_MANY_OPENED;
    case ENOMEM:
      return FILE_ERROR_NO_MEMORY;
    case ENOSPC:
    case EDQUOT:
      return FILE_ERROR_NO_SPACE;
    case ENOTDIR:
      return FILE_ERROR_NOT_A_DIRECTORY;
    case EOPNOTSUPP:
      return FILE_ERROR_INVALID_OPERATION;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EUCLEAN:
      return FILE_ERROR_IO;
    default:
      return FILE_ERROR_FAILED;
  }
}

FileError CreateDirectoryWithFileError(const base::FilePath& path) {
  if (path.empty() || path.value()[0] != '/')
    return FILE_ERROR_NOT_FOUND;
  // The path and its parents, outermost first.
  std::vector<base::FilePath> chain;
  // For /a/b the chain becomes /, /a, /a/b; the loop ends at the root, which is its own DirName.
  for (base::FilePath current = path;; current = current.DirName()) {
    chain.insert(chain.begin(), current);
    if (current.DirName() == current)
      break;
  }
  for (const base::FilePath& step : chain) {
    struct stat info;
    if (stat(step.value().c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode))
        return FILE_ERROR_NOT_A_DIRECTORY;
      continue;
    }
    if (errno == ENOTDIR)
      return FILE_ERROR_NOT_A_DIRECTORY;
    if (mkdir(step.value().c_str(), 0755) == 0)
      continue;
    int error = errno;
    // EEXIST here means something appeared between the stat and the mkdir, such as a folder made
    // by another process; a second stat decides whether that is a folder.
    if (error == EEXIST && stat(step.value().c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode))
        continue;
      return FILE_ERROR_NOT_A_DIRECTORY;
    }
    return FileErrorFromErrno(error);
  }
  return FILE_OK;
}

}  // namespace platform
