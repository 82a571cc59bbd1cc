// The tests' temporary directory: base::ScopedTempDir, made at construction
// and handed out as a std::filesystem::path.

#ifndef TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
#define TESTS_SUPPORT_SCOPED_TEMP_DIR_H_

#include <cstdlib>
#include <filesystem>

#include "base/files/scoped_temp_dir.h"

namespace suite_test {

// A fresh directory under the system temp folder, removed with the object.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    // A test can't do anything sensible without its folder.
    if (!dir_.CreateUniqueTempDir())
      std::abort();
    path_ = dir_.GetPath().value();
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  base::ScopedTempDir dir_;
  std::filesystem::path path_;
};

}  // namespace suite_test

#endif  // TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
