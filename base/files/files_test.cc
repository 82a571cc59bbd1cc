/*
 * Unit tests for FilePath parsing and joining, for the file_util read, write, copy, move,
 * enumerate and delete helpers inside a ScopedTempDir, for PathService lookups and overrides, and
 * for the last-registered-first order of AtExitManager callbacks. Table-driven cases stream the
 * input path into each expectation, so a failure names the case.
 */
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"

namespace base {
namespace {

// The table expects DirName and BaseName to ignore a trailing slash ("a/b/" gives "a" and "b"). A
// bare name or an empty path has directory ".", and "/" is both its own directory and its own base
// name.
TEST(FilePathTest, ComponentsTable) {
  const struct {
    const char* path;
    const char* dir;
    const char* base;
    const char* extension;
    const char* final_extension;
  } cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt", ".txt", ".txt"},
      {"a/b/", "a", "b", "", ""},
      {"c", ".", "c", "", ""},
      {"/", "/", "/", "", ""},
      {"/a", "/", "a", "", ""},
      {"", ".", "", "", ""},
      {"x/pkg.tar.gz", "x", "pkg.tar.gz", ".tar.gz", ".gz"},
      {"x/game.7z.001", "x", "game.7z.001", ".001", ".001"},
      {"x/.hidden", "x", ".hidden", ".hidden", ".hidden"},
      {"x/..", "x", "..", "", ""},
  };
  // Extension keeps ".tar.gz" whole while FinalExtension takes only ".gz". "game.7z.001" gives
  // just ".001" for both, a name starting with a dot counts wholly as its extension, and ".." has
  // none.
  for (const auto& c : cases) {
    FilePath path(c.path);
    EXPECT_EQ(c.dir, path.DirName().value()) << c.path;
    EXPECT_EQ(c.base, path.BaseName().value()) << c.path;
    EXPECT_EQ(c.extension, path.Extension()) << c.path;
    EXPECT_EQ(c.final_extension, path.FinalExtension()) << c.path;
  }
  // Append drops the trailing slash instead of doubling it, and appending to "." yields only the
  // new part.
  EXPECT_EQ("/a/b", FilePath("/a/").Append("b").value());
  EXPECT_EQ("b", FilePath(".").Append("b").value());
  EXPECT_EQ("/a/b/c", FilePath("/a").Append(FilePath("b/c")).value());
  EXPECT_EQ("/x/pkg", FilePath("/x/pkg.tar.gz").RemoveExtension().value());
  EXPECT_EQ("a.dat", FilePath("a.txt").ReplaceExtension("dat").value());
  EXPECT_TRUE(FilePath("/a").IsAbsolute());
  EXPECT_FALSE(FilePath("a").IsAbsolute());
  EXPECT_TRUE(FilePath("/a").IsParent(FilePath("/a/b/c")));
  // IsParent compares whole components, so "/a/b" is not a parent of "/a/bc".
  EXPECT_FALSE(FilePath("/a/b").IsParent(FilePath("/a/bc")));
  // A UTF-8 multi-byte name converts to the matching UTF-16 text.
  EXPECT_EQ(u"\u6e38/x",
            FilePath::FromUTF8Unsafe("\xe6\xb8\xb8/x").AsUTF16Unsafe());
}

// The expectations count components made of dots with surrounding spaces, such as " .." and "...
// ", as parent references, but not dots inside a longer name such as "a..b" or ".b.".
TEST(FilePathTest, ReferencesParent) {
  const struct {
    const char* path;
    bool references;
  } cases[] = {
      {"..", true},      {"a/../b", true},  {"a/..", true},
      {"../a", true},    {"a/ ../b", true}, {"a/... /b", true},
      {"a..b/c", false}, {"a/b", false},    {"a/.b./c", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.references, FilePath(c.path).ReferencesParent()) << c.path;
}

TEST(FileUtilTest, ReadWriteEnumerateDelete) {
  ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  FilePath dir = temp.GetPath().Append("x/y");
  ASSERT_TRUE(CreateDirectory(dir));
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_TRUE(IsDirectoryEmpty(dir));
  FilePath file = dir.Append("state.data");
  // WriteFile returns the number of bytes written, here 6.
  EXPECT_EQ(6, WriteFile(file, "Finish", 6));
  EXPECT_TRUE(AppendToFile(file, "!"));
  std::string contents;
  EXPECT_TRUE(ReadFileToString(file, &contents));
  EXPECT_EQ("Finish!", contents);
  // A file larger than the limit makes the read fail, yet contents still receives the first 3
  // bytes.
  EXPECT_FALSE(ReadFileToStringWithMaxSize(file, &contents, 3));
  EXPECT_EQ("Fin", contents);
  int64_t size = 0;
  EXPECT_TRUE(GetFileSize(file, &size));
  EXPECT_EQ(7, size);
  EXPECT_FALSE(ReadFileToString(dir.Append("missing"), &contents));
  EXPECT_FALSE(IsDirectoryEmpty(dir));

  EXPECT_TRUE(CopyFile(file, dir.Append("copy")));
  EXPECT_TRUE(Move(dir.Append("copy"), temp.GetPath().Append("moved")));
  std::set<std::string> seen;
  FileEnumerator files(temp.GetPath(), true, FileEnumerator::FILES);
  // Recursive enumeration finds both the original and the file moved to the top level. The set
  // makes the check independent of visit order, and each entry carries its size, 7.
  for (FilePath p = files.Next(); !p.empty(); p = files.Next())
    seen.insert(p.BaseName().value() + ":" +
                std::to_string(files.GetInfo().GetSize()));
  EXPECT_EQ((std::set<std::string>{"state.data:7", "moved:7"}), seen);
  // Non-recursive enumeration of the temp root sees only the directory "x", not "x/y".
  FileEnumerator dirs(temp.GetPath(), false, FileEnumerator::DIRECTORIES);
  EXPECT_EQ("x", dirs.Next().BaseName().value());
  EXPECT_TRUE(dirs.GetInfo().IsDirectory());
  EXPECT_TRUE(dirs.Next().empty());
  // The "*.data" pattern is matched against base names during a recursive walk, so only state.data
  // two levels down qualifies.
  FileEnumerator pattern(temp.GetPath(), true, FileEnumerator::FILES, "*.data");
  EXPECT_EQ("state.data", pattern.Next().BaseName().value());
  EXPECT_TRUE(pattern.Next().empty());

  EXPECT_FALSE(DeleteFile(temp.GetPath().Append("x")));  // Not empty.
  EXPECT_TRUE(DeletePathRecursively(temp.GetPath().Append("x")));
  EXPECT_FALSE(PathExists(dir));
  // Deleting a path that does not exist counts as success.
  EXPECT_TRUE(DeleteFile(temp.GetPath().Append("never")));
}

TEST(PathServiceTest, ExeCurrentAndOverride) {
  FilePath exe;
  ASSERT_TRUE(PathService::Get(FILE_EXE, &exe));
  // The test binary is expected to be named base_unittests and to be reported by an absolute path.
  EXPECT_EQ("base_unittests", exe.BaseName().value());
  EXPECT_TRUE(exe.IsAbsolute());
  FilePath exe_dir;
  ASSERT_TRUE(PathService::Get(DIR_EXE, &exe_dir));
  EXPECT_EQ(exe.DirName(), exe_dir);
  FilePath current;
  ASSERT_TRUE(PathService::Get(DIR_CURRENT, &current));
  FilePath cwd;
  ASSERT_TRUE(GetCurrentDirectory(&cwd));
  EXPECT_EQ(cwd, current);
  {
    // DIR_EXE follows the overridden FILE_EXE, and the override ends with the scope, as the final
    // check confirms.
    ScopedPathOverride fake(FILE_EXE, FilePath("/opt/launcher/launcher.exe"));
    ASSERT_TRUE(PathService::Get(DIR_EXE, &exe_dir));
    EXPECT_EQ("/opt/launcher", exe_dir.value());
  }
  ASSERT_TRUE(PathService::Get(FILE_EXE, &exe));
  EXPECT_EQ("base_unittests", exe.BaseName().value());
}

// A plain callback receives only a void*, so it reaches the output string through this global.
std::string* g_order = nullptr;
void Append(void* param) {
  g_order->append(static_cast<const char*>(param));
}

TEST(AtExitTest, RunsLastRegisteredFirst) {
  std::string order;
  g_order = &order;
  {
    // Callbacks registered in this block belong to manager, which runs the ones still pending when
    // it goes out of scope.
    ShadowingAtExitManager manager;
    AtExitManager::RegisterCallback(&Append, const_cast<char*>("1"));
    AtExitManager::RegisterCallback(&Append, const_cast<char*>("2"));
    AtExitManager::RegisterTask([&order] { order.append("3"); });
    // This runs the callbacks last-registered first, giving "321", and clears them so they do not
    // run again.
    AtExitManager::ProcessCallbacksNow();
    EXPECT_EQ("321", order);
    // "4" is registered after the flush, so it waits until manager is destroyed at the end of the
    // block.
    AtExitManager::RegisterCallback(&Append, const_cast<char*>("4"));
    EXPECT_EQ("321", order);
  }
  EXPECT_EQ("3214", order);
  g_order = nullptr;
}

}  // namespace
}  // namespace base
