/*
 * Tests folder creation and the errno mapping in a real temporary folder: nested and repeated
 * creation, a symlinked parent, a file in the way, a dangling link, relative and empty paths, a
 * read-only parent and a table of errno values.
 */
#include "platform/directory_creation.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_server.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryCreationTest, Cases) {
  suite_test::ScopedTempDir dir;
  suite_test::WriteFileOrDie(dir.path() / "file", "x");
  fs::create_directories(dir.path() / "exists");
  // stat follows link_to_dir, so a folder can be made below it; dangling points at a name that
  // does not exist.
  fs::create_symlink(dir.path() / "exists", dir.path() / "link_to_dir");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");

  // dangling expects FILE_ERROR_EXISTS: stat of the link fails with ENOENT, mkdir fails with
  // EEXIST, the second stat fails too, so EEXIST is mapped as it is. For file/below/deeper the
  // walk stops at file, before below is tried.
  struct {
    std::string path;
    FileError result;
  } cases[] = {
      {(dir.path() / "a/b/c").string(), FILE_OK},
      {(dir.path() / "a/b/c").string(), FILE_OK},
      {(dir.path() / "exists").string(), FILE_OK},
      {(dir.path() / "link_to_dir/sub").string(), FILE_OK},
      {(dir.path() / "file").string(), FILE_ERROR_NOT_A_DIRECTORY},
      {(dir.path() / "file/below/deeper").string(), FILE_ERROR_NOT_A_DIRECTORY},
      {(dir.path() / "dangling").string(), FILE_ERROR_EXISTS},
      {"relative/path", FILE_ERROR_NOT_FOUND},
      {"", FILE_ERROR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, CreateDirectoryWithFileError(base::FilePath(c.path)))
        << c.path;
    if (c.result == FILE_OK) {
      EXPECT_TRUE(fs::is_directory(c.path)) << c.path;
    }
  }
}

TEST(DirectoryCreationTest, AccessDenied) {
  // Root ignores the mode bits, so mkdir inside the 0555 folder would succeed and the test would
  // not see access denied.
  if (geteuid() == 0)
    GTEST_SKIP() << "root may create folders anywhere; needs a normal user";
  suite_test::ScopedTempDir dir;
  fs::create_directories(dir.path() / "locked");
  chmod((dir.path() / "locked").c_str(), 0555);
  EXPECT_EQ(FILE_ERROR_ACCESS_DENIED,
            CreateDirectoryWithFileError(
                base::FilePath((dir.path() / "locked/sub").string())));
  chmod((dir.path() / "locked").c_str(), 0755);
}

// ENAMETOOLONG and ELOOP have no case of their own in the switch and fall to FILE_ERROR_FAILED.
TEST(DirectoryCreationTest, ErrnoByCause) {
  struct {
    int error_number;
    FileError result;
  } cases[] = {
      {ENOENT, FILE_ERROR_NOT_FOUND},
      {EACCES, FILE_ERROR_ACCESS_DENIED},
      {EPERM, FILE_ERROR_ACCESS_DENIED},
      {EROFS, FILE_ERROR_ACCESS_DENIED},
      {EBUSY, FILE_ERROR_IN_USE},
      {EEXIST, FILE_ERROR_EXISTS},
      {EMFILE, FILE_ERROR_TOO_MANY_OPENED},
      {ENOMEM, FILE_ERROR_NO_MEMORY},
      {ENOSPC, FILE_ERROR_NO_SPACE},
      {EDQUOT, FILE_ERROR_NO_SPACE},
      {ENOTDIR, FILE_ERROR_NOT_A_DIRECTORY},
      {EIO, FILE_ERROR_IO},
      {ENAMETOOLONG, FILE_ERROR_FAILED},
      {ELOOP, FILE_ERROR_FAILED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, FileErrorFromErrno(c.error_number)) << c.error_number;
}

}  // namespace
}  // namespace platform
