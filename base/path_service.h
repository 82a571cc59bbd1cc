#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

#include "base/base_paths.h"
#include "base/files/file_path.h"

namespace base {

// Well-known paths by key (see base_paths.h). Thread-safe.
class PathService {
 public:
  // False when the path cannot be determined.
  static bool Get(int key, FilePath* path);
  static FilePath CheckedGet(int key);
  // Makes Get(key) answer |path| (made absolute) from now on. FILE_EXE's
  // override also moves DIR_EXE unless that has its own override.
  static bool Override(int key, const FilePath& path);
  static bool OverrideAndCreateIfNeeded(int key,
                                        const FilePath& path,
                                        bool is_absolute,
                                        bool create);
  static bool RemoveOverride(int key);
  static bool RemoveOverrideForTests(int key) { return RemoveOverride(key); }

  PathService() = delete;
};

// Overrides a key for the lifetime of this object (tests).
class ScopedPathOverride {
 public:
  ScopedPathOverride(int key, const FilePath& path);
  ScopedPathOverride(const ScopedPathOverride&) = delete;
  ScopedPathOverride& operator=(const ScopedPathOverride&) = delete;
  ~ScopedPathOverride();

 private:
  int key_;
};

}  // namespace base

#endif  // BASE_PATH_SERVICE_H_
