// Creating a folder with every missing parent, with the reason of a failure
// as a file error code.

#ifndef PLATFORM_DIRECTORY_CREATION_H_
#define PLATFORM_DIRECTORY_CREATION_H_

#include "base/files/file_path.h"

namespace platform {

// File error codes (negative; 0 is success).
enum FileError {
  FILE_OK = 0,
  FILE_ERROR_FAILED = -1,
  FILE_ERROR_IN_USE = -2,
  FILE_ERROR_EXISTS = -3,
  FILE_ERROR_NOT_FOUND = -4,
  FILE_ERROR_ACCESS_DENIED = -5,
  FILE_ERROR_TOO_MANY_OPENED = -6,
  FILE_ERROR_NO_MEMORY = -7,
  FILE_ERROR_NO_SPACE = -8,
  FILE_ERROR_NOT_A_DIRECTORY = -9,
  FILE_ERROR_INVALID_OPERATION = -10,
  FILE_ERROR_IO = -16,
};

// The file error for the system error `error_number` (an errno value), by
// cause: missing -4, access denied or read-only -5, in use -2, exists -3,
// too many open files -6, out of memory -7, disk full or quota -8, not a
// folder -9, unsupported -10, device or medium failure -16, else -1.
FileError FileErrorFromErrno(int error_number);

// Creates the absolute `path` and every missing parent. A folder that
// exists already (also when another process made it meanwhile) counts as
// created. FILE_ERROR_NOT_A_DIRECTORY when the path or one of its parents
// exists as something else than a folder; FILE_ERROR_NOT_FOUND for a
// relative or empty path; otherwise the cause of the failed creation.
FileError CreateDirectoryWithFileError(const base::FilePath& path);

}  // namespace platform

#endif  // PLATFORM_DIRECTORY_CREATION_H_
