/*
 * Checks the unpack steps against real temporary folders and tables of cases. The cases cover the
 * progress value around its 0.99 hold and completion, which names DeleteExeFiles removes, and
 * which file and stem FindPackageArchive reports, including through symbolic links. The last test
 * checks that failure codes map to texts sharing the common failure prefix.
 */
#include "child_unzipfull/unpack_steps.h"

#include <filesystem>

#include "components/archive/bit7z/bit_exception.h"
#include "components/archive/seven_zip_interface.h"
#include "gtest/gtest.h"
#include "tests/support/test_server.h"

namespace unzip {
namespace {

namespace fs = std::filesystem;

// The float compare is exact. Each case yields either one of the two constants or a quotient whose
// float equals the literal, such as 0.5.
TEST(UnpackProgressTest, HoldsAt099UntilDoneThenSignalsCompletion) {
  struct Case {
    uint64_t done;
    uint64_t total;
    float expected;
  } cases[] = {
      {0, 1000, 0.0f},
      {500, 1000, 0.5f},
      {990, 1000, 0.99f},
      {995, 1000, 0.99f},  // above 0.99 with work left: held
      {999, 1000, 0.99f},
      {1000, 1000, 1.0001f},
      {1001, 1000, 1.0001f},
      // 2^32 + 1 bytes left of ~8 GiB: the float quotient rounds to 1.
      {(1ull << 33) - 1, 1ull << 33, 0.99f},
      {0, 0, 1.0001f},  // an archive without data bytes is complete
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnpackProgress(c.done, c.total), c.expected)
        << c.done << " of " << c.total;
  }
}

TEST(DeleteExeFilesTest, DeletesOnlyLowerCaseExeDirectlyInTheFolder) {
  suite_test::ScopedTempDir temp;
  const fs::path& dir = temp.path();
  // Each name probes one rule: no dot, upper case, text after .exe, a doubled .exe, a non-exe
  // archive, and a file in a subfolder. The subfolder file must survive because the scan is not
  // recursive.
  for (const char* name : {"setup.exe", "exe", "tool.EXE", "a.exe.bak",
                           "x.exe.exe", "game.7z.001", "sub/inner.exe"}) {
    suite_test::WriteFileOrDie(dir / name, "x");
  }
  // A folder with an exe-looking name checks that only files are deleted.
  fs::create_directories(dir / "folder.exe");
  DeleteExeFiles(base::FilePath(dir.string()));
  EXPECT_FALSE(fs::exists(dir / "setup.exe"));
  EXPECT_FALSE(fs::exists(dir / "exe"));
  EXPECT_FALSE(fs::exists(dir / "x.exe.exe"));
  EXPECT_TRUE(fs::exists(dir / "tool.EXE"));
  EXPECT_TRUE(fs::exists(dir / "a.exe.bak"));
  EXPECT_TRUE(fs::exists(dir / "game.7z.001"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "inner.exe"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.exe"));
}

TEST(FindPackageArchiveTest, Table) {
  // Each case names the files written into a fresh folder and the expected result. The fourth case
  // shows the match wants the exact, lower-case extension; the fifth shows the search descends
  // into subfolders.
  struct Case {
    std::vector<std::string> files;
    bool found;
    std::string archive;  // relative
    std::u16string stem;
  } cases[] = {
      {{"game.7z.001", "game.7z.002"}, true, "game.7z.001", u""},
      {{"pkg.7z"}, true, "pkg.7z", u"pkg"},
      {{"my.pkg.7z"}, true, "my.pkg.7z", u"my.pkg"},
      {{"a.7Z", "b.7z.OO1", "c.7zip", "7z"}, false, "", u""},
      {{"sub/deep/pkg.7z", "readme.txt"}, true, "sub/deep/pkg.7z", u"pkg"},
      {{"中文包.7z"}, true, "中文包.7z", u"中文包"},
      {{}, false, "", u""},
  };
  for (const Case& c : cases) {
    suite_test::ScopedTempDir temp;
    for (const std::string& name : c.files)
      suite_test::WriteFileOrDie(temp.path() / name, "x");
    base::FilePath archive;
    // Preset so that a .001 match has to clear the stem rather than leave it as it was.
    std::u16string stem = u"stale";
    EXPECT_EQ(FindPackageArchive(base::FilePath(temp.path().string()), &archive,
                                 &stem),
              c.found)
        << (c.files.empty() ? "" : c.files[0]);
    if (c.found) {
      // The expected path is the temporary folder joined with the relative name, so the whole
      // absolute path must match.
      EXPECT_EQ(archive.value(), (temp.path() / c.archive).string());
      EXPECT_EQ(stem, c.stem);
    }
  }
}

// Links to folders are neither taken as the archive nor followed.
TEST(FindPackageArchiveTest, LinksToFoldersAreNotFiles) {
  suite_test::ScopedTempDir temp;
  const fs::path dir = temp.path() / "download";
  suite_test::WriteFileOrDie(temp.path() / "elsewhere" / "other.7z", "x");
  fs::create_directories(dir);
  // linked.7z points at a folder holding other.7z. Taken as a file it would match, and followed it
  // would reach other.7z, so false shows neither happens.
  fs::create_directory_symlink(temp.path() / "elsewhere", dir / "linked.7z");
  fs::create_directory_symlink(temp.path() / "elsewhere", dir / "linked");
  base::FilePath archive;
  std::u16string stem;
  EXPECT_FALSE(
      FindPackageArchive(base::FilePath(dir.string()), &archive, &stem))
      << archive.value();

  suite_test::WriteFileOrDie(temp.path() / "real.7z", "x");
  // A link to a file counts as a file and is reported under its own name, not its target's.
  fs::create_symlink(temp.path() / "real.7z", dir / "pkg.7z");
  ASSERT_TRUE(
      FindPackageArchive(base::FilePath(dir.string()), &archive, &stem));
  EXPECT_EQ(archive.value(), (dir / "pkg.7z").string());
  EXPECT_EQ(stem, u"pkg");
}

TEST(ExtractionErrorTextTest, EveryFailureHasAPlayerText) {
  EXPECT_EQ(ExtractionErrorText(sevenzip::kMissingVolume),
            kIncompleteFilesText);
  // Only the shared prefix is checked here. 12345 has no case of its own and reaches the default
  // text.
  for (int code :
       {int{sevenzip::kCannotOpenArchive}, int{sevenzip::kDataError},
        int{sevenzip::kUnsafeEntry}, int{sevenzip::kDiskFull},
        int{sevenzip::kWriteFailed}, int{bit7z::kLoadLibraryFailed}, 12345}) {
    std::u16string text = ExtractionErrorText(code);
    EXPECT_EQ(text.rfind(u"解压失败，", 0), 0u) << code;
  }
}

}  // namespace
}  // namespace unzip
