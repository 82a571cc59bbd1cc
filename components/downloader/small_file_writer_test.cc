#include "components/downloader/small_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_server.h"

namespace cv_paxkit {
namespace {

namespace fs = std::filesystem;

using suite_test::ReadFileOrEmpty;

class SmallFileWriterTest : public testing::Test {
 protected:
  suite_test::ScopedTempDir temp_;
  const fs::path& dir_ = temp_.path();
};

// More files than may wait at once, one replacing an older file and one in a
// folder that does not exist: every file gets one outcome, the made ones hold
// their data, and the one that could not be made says why.
TEST_F(SmallFileWriterTest, EveryFileGetsOneOutcome) {
  constexpr size_t kFiles = 1000;
  {
    std::ofstream old(dir_ / "f7", std::ios::binary);
    old << "an older and longer file";
  }
  SmallFileWriter writer(2);
  for (size_t i = 0; i < kFiles; ++i)
    writer.Write(i, (dir_ / ("f" + std::to_string(i))).string(),
                 std::string(i % 50, static_cast<char>('a' + i % 26)));
  const std::string missing = (dir_ / "none" / "x").string();
  writer.Write(kFiles, missing, "x");

  std::vector<int> seen(kFiles + 1, 0);
  std::string failure;
  while (writer.unreported() > 0) {
    writer.WaitForOutcome();
    for (SmallFileWriter::Outcome& made : writer.TakeOutcomes()) {
      ASSERT_LE(made.index, kFiles);
      ++seen[made.index];
      if (made.index == kFiles)
        failure = made.error;
      else
        EXPECT_EQ("", made.error) << made.index;
    }
  }
  for (size_t i = 0; i <= kFiles; ++i)
    EXPECT_EQ(1, seen[i]) << i;
  for (size_t i = 0; i < kFiles; ++i) {
    EXPECT_EQ(std::string(i % 50, static_cast<char>('a' + i % 26)),
              ReadFileOrEmpty(dir_ / ("f" + std::to_string(i))))
        << i;
  }
  EXPECT_EQ(0u, failure.find("cannot create " + missing)) << failure;
  EXPECT_FALSE(fs::exists(missing));
}

// Files still queued when the writer goes are made all the same.
TEST_F(SmallFileWriterTest, QueuedFilesAreMadeBeforeItGoes) {
  {
    SmallFileWriter writer(1);
    for (int i = 0; i < 100; ++i)
      writer.Write(i, (dir_ / std::to_string(i)).string(), "data");
  }
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ("data", ReadFileOrEmpty(dir_ / std::to_string(i))) << i;
}

}  // namespace
}  // namespace cv_paxkit
