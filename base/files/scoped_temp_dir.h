#ifndef BASE_FILES_SCOPED_TEMP_DIR_H_
#define BASE_FILES_SCOPED_TEMP_DIR_H_

#include "base/files/file_path.h"

namespace base {

// A temporary directory deleted with everything in it when this goes.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  bool CreateUniqueTempDir();
  bool CreateUniqueTempDirUnderPath(const FilePath& path);
  // Takes over an existing (or new) directory.
  bool Set(const FilePath& path);
  bool Delete();
  // Gives up ownership; the directory stays.
  FilePath Take();
  const FilePath& GetPath() const { return path_; }
  bool IsValid() const { return !path_.empty(); }

 private:
  FilePath path_;
};

}  // namespace base

#endif  // BASE_FILES_SCOPED_TEMP_DIR_H_
