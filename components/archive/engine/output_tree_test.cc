/*
 * Checks SplitItemPath against a table of names and OutputTree's file life cycle, each tree test
 * in its own scratch directory. A tree is opened, then every file goes through BeginFile and Write
 * and is ended by Commit, by Abandon or by dropping its PendingFile. The tests check that a file's
 * name appears only on Commit, that temporary names of dead writers are swept, and that a file
 * cannot replace a directory.
 */
#include "components/archive/engine/output_tree.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "gtest/gtest.h"
#include "tests/support/test_server.h"

namespace sevenzip {
namespace {

namespace fs = std::filesystem;

// ".." is refused only as a whole component, so "a..b" passes. A leading separator, a doubled
// backslash or a drive letter with or without a separator makes a name absolute.
TEST(SplitItemPathTest, Table) {
  struct Case {
    const char* name;
    bool ok;
    std::vector<std::string> parts;
  } cases[] = {
      {"a/b/c.txt", true, {"a", "b", "c.txt"}},
      {"a\\b\\c.txt", true, {"a", "b", "c.txt"}},
      {"./a//b/./", true, {"a", "b"}},
      {"数据/文件.txt", true, {"数据", "文件.txt"}},
      {"a..b/..c", true, {"a..b", "..c"}},
      {"", true, {}},
      {"../x", false, {}},
      {"a/../../x", false, {}},
      {"a\\..\\x", false, {}},
      {"/etc/passwd", false, {}},
      {"\\x", false, {}},
      {"\\\\server\\share", false, {}},
      {"a/..", false, {}},
      {"plugins/", true, {"plugins"}},
      {"C:\\x", false, {}},
      {"c:x", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts;
    // The case's name is printed on failure so the failing row can be found.
    EXPECT_EQ(SplitItemPath(c.name, &parts), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(parts, c.parts) << c.name;
    }
  }
}

TEST(OutputTreeTest, FileAppearsOnlyOnCommit) {
  suite_test::ScopedTempDir temp;
  OutputTree tree;
  std::string error;
  ASSERT_EQ(tree.Open((temp.path() / "out").string(), kOverwriteAll, &error),
            kOk);
  const timespec when = {1000000000, 0};
  {
    OutputTree::PendingFile file;
    ASSERT_EQ(tree.BeginFile({"d", "f.txt"}, 0, &file, &error), kOk);
    ASSERT_EQ(file.Write(0, "abc", 3, &error), kOk);
    EXPECT_FALSE(fs::exists(temp.path() / "out" / "d" / "f.txt"));
    tree.Abandon(&file);
  }
  // BeginFile made "d". After Abandon it holds neither the file nor a temporary name.
  EXPECT_TRUE(fs::is_empty(temp.path() / "out" / "d"));
  {
    // A file dropped without Commit or Abandon is removed as well.
    OutputTree::PendingFile file;
    ASSERT_EQ(tree.BeginFile({"d", "g.txt"}, 0, &file, &error), kOk);
  }
  // Here the PendingFile destructor did the removal.
  EXPECT_TRUE(fs::is_empty(temp.path() / "out" / "d"));
  OutputTree::PendingFile file;
  // Mode 0755 is checked below through the owner execute bit on the committed file.
  ASSERT_EQ(tree.BeginFile({"d", "f.txt"}, 0755, &file, &error), kOk);
  ASSERT_EQ(file.Write(0, "abc", 3, &error), kOk);
  ASSERT_EQ(tree.Commit(&file, true, when, &error), kOk);
  EXPECT_EQ(suite_test::ReadFileOrEmpty(temp.path() / "out" / "d" / "f.txt"),
            "abc");
  EXPECT_EQ(fs::status(temp.path() / "out" / "d" / "f.txt").permissions() &
                fs::perms::owner_exec,
            fs::perms::owner_exec);
}

// Temporary names left by a writer that was killed (older versions, or
// file systems without unnamed files) are removed by the next file written
// into their directory; those of writers still running are kept.
TEST(OutputTreeTest, RemovesTemporaryNamesOfWritersThatAreGone) {
  suite_test::ScopedTempDir temp;
  // The child exits at once and is reaped, so its process id names a writer that is gone.
  pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  ASSERT_EQ(gone, waitpid(gone, nullptr, 0));
  const fs::path dir = temp.path() / "out" / "d";
  const std::string stale = ".7za-" + std::to_string(gone) + "-3.tmp";
  // The parent process still runs, so this name, which has no start time, counts as a live
  // writer's.
  const std::string running = ".7za-" + std::to_string(getppid()) + "-0.tmp";
  suite_test::WriteFileOrDie(dir / stale, "left over");
  suite_test::WriteFileOrDie(temp.path() / "out" / stale, "other folder");
  suite_test::WriteFileOrDie(dir / running, "in use");
  // This name does not match the pattern of process id and counter, so the sweep must leave it.
  suite_test::WriteFileOrDie(dir / ".7za-notes.tmp", "not ours");

  OutputTree tree;
  std::string error;
  ASSERT_EQ(tree.Open((temp.path() / "out").string(), kOverwriteAll, &error),
            kOk);
  OutputTree::PendingFile file;
  ASSERT_EQ(tree.BeginFile({"d", "f.txt"}, 0, &file, &error), kOk);
  ASSERT_EQ(file.Write(0, "abc", 3, &error), kOk);
  ASSERT_EQ(tree.Commit(&file, false, {}, &error), kOk);
  EXPECT_FALSE(fs::exists(dir / stale));
  EXPECT_TRUE(fs::exists(dir / running));
  EXPECT_TRUE(fs::exists(dir / ".7za-notes.tmp"));
  EXPECT_TRUE(fs::exists(temp.path() / "out" / stale));  // Not written to.
  EXPECT_EQ(suite_test::ReadFileOrEmpty(dir / "f.txt"), "abc");
}

TEST(OutputTreeTest, FileCannotReplaceDirectory) {
  suite_test::ScopedTempDir temp;
  OutputTree tree;
  std::string error;
  ASSERT_EQ(tree.Open(temp.path().string(), kOverwriteAll, &error), kOk);
  fs::create_directories(temp.path() / "x" / "inner");
  OutputTree::PendingFile file;
  // BeginFile succeeds because the real name is taken only in Commit.
  ASSERT_EQ(tree.BeginFile({"x"}, 0, &file, &error), kOk);
  EXPECT_EQ(tree.Commit(&file, false, {}, &error), kWriteFailed);
  EXPECT_TRUE(fs::is_directory(temp.path() / "x" / "inner"));
  // Only "x" is left, so the failed Commit left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()),
                          fs::directory_iterator()),
            1);
}

}  // namespace
}  // namespace sevenzip
