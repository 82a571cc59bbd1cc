/*
 * Holds at most one directory path. The Create functions and Set claim a path only when none is
 * held, Delete removes the tree recursively, Take hands the path back without deleting, and the
 * destructor deletes whatever is still held.
 */
#include "base/files/scoped_temp_dir.h"

#include "base/files/file_util.h"

namespace base {

ScopedTempDir::ScopedTempDir() = default;

ScopedTempDir::~ScopedTempDir() {
  if (!path_.empty())
    Delete();
}

bool ScopedTempDir::CreateUniqueTempDir() {
  if (!path_.empty())
    return false;
  return CreateNewTempDirectory("scoped_dir_", &path_);
}

bool ScopedTempDir::CreateUniqueTempDirUnderPath(const FilePath& base_path) {
  if (!path_.empty())
    return false;
  if (!CreateDirectory(base_path))
    return false;
  return CreateTemporaryDirInDir(base_path, "scoped_dir_", &path_);
}

bool ScopedTempDir::Set(const FilePath& path) {
  if (!path_.empty())
    return false;
  if (!DirectoryExists(path) && !CreateDirectory(path))
    return false;
  path_ = path;
  return true;
}

bool ScopedTempDir::Delete() {
  if (path_.empty())
    return false;
  bool ret = DeletePathRecursively(path_);
  // After a failed deletion the path is kept, so a later Delete or the destructor tries again.
  if (ret)
    path_.clear();
  return ret;
}

FilePath ScopedTempDir::Take() {
  FilePath ret = path_;
  path_ = FilePath();
  return ret;
}

}  // namespace base
