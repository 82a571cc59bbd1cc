#include "components/archive/engine/output_tree.h"

#include <filesystem>

#include "gtest/gtest.h"
#include "tests/support/test_server.h"

namespace sevenzip {
namespace {

namespace fs = std::filesystem;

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
      {"C:\\x", false, {}},
      {"c:x", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts;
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
  EXPECT_TRUE(fs::is_empty(temp.path() / "out" / "d"));
  {
    // A file dropped without Commit or Abandon is removed as well.
    OutputTree::PendingFile file;
    ASSERT_EQ(tree.BeginFile({"d", "g.txt"}, 0, &file, &error), kOk);
  }
  EXPECT_TRUE(fs::is_empty(temp.path() / "out" / "d"));
  OutputTree::PendingFile file;
  ASSERT_EQ(tree.BeginFile({"d", "f.txt"}, 0755, &file, &error), kOk);
  ASSERT_EQ(file.Write(0, "abc", 3, &error), kOk);
  ASSERT_EQ(tree.Commit(&file, true, when, &error), kOk);
  EXPECT_EQ(suite_test::ReadFileOrEmpty(temp.path() / "out" / "d" / "f.txt"),
            "abc");
  EXPECT_EQ(fs::status(temp.path() / "out" / "d" / "f.txt").permissions() &
                fs::perms::owner_exec,
            fs::perms::owner_exec);
}

TEST(OutputTreeTest, FileCannotReplaceDirectory) {
  suite_test::ScopedTempDir temp;
  OutputTree tree;
  std::string error;
  ASSERT_EQ(tree.Open(temp.path().string(), kOverwriteAll, &error), kOk);
  fs::create_directories(temp.path() / "x" / "inner");
  OutputTree::PendingFile file;
  ASSERT_EQ(tree.BeginFile({"x"}, 0, &file, &error), kOk);
  EXPECT_EQ(tree.Commit(&file, false, {}, &error), kWriteFailed);
  EXPECT_TRUE(fs::is_directory(temp.path() / "x" / "inner"));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()),
                          fs::directory_iterator()),
            1);
}

}  // namespace
}  // namespace sevenzip
