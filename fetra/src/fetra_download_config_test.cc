/*
 * Checks the download configuration helpers: a fresh record's defaults, which types read and write
 * a bag-version file inside a scoped current directory, both replace helpers, and that the
 * download id follows the wall clock.
 */
#include "fetra/src/fetra_download_config.h"

#include <gtest/gtest.h>

#include "fetra/src/fetra_test_util.h"
#include "tests/support/test_server.h"

namespace fetra {
namespace {

// The record is a process-wide singleton, so each test resets it before and after running to keep
// values from leaking between tests.
class FetraDownloadConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    FetraDownloadConfig::GetInstance()->ResetForTesting();
  }
  void TearDown() override {
    FetraDownloadConfig::GetInstance()->ResetForTesting();
  }
};

TEST_F(FetraDownloadConfigTest, FreshRecord) {
  const FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
  EXPECT_EQ("4", config->threadnum);
  EXPECT_EQ(1, config->type);
  EXPECT_TRUE(config->useHttps);
  EXPECT_FALSE(config->splitParts);
  EXPECT_TRUE(config->bagVersion.empty());
}

TEST_F(FetraDownloadConfigTest, BagVersionOnlyForSetupAndFixData) {
  ScopedCurrentDirectory cwd;
  FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
  suite_test::WriteFileOrDie(cwd.path() / "bagversion.data.1", "abc");
  suite_test::WriteFileOrDie(cwd.path() / "bagversion.data.5", "five");
  suite_test::WriteFileOrDie(cwd.path() / "bagversion.data.2", "two");

  // A file exists for type 5, yet loading still yields empty and drops the stale value, because
  // only types 1 and 4 have a bag version.
  config->type = 5;
  config->bagVersion = "stale";
  LoadBagVersion();
  EXPECT_EQ("", config->bagVersion);

  config->type = 1;
  LoadBagVersion();
  EXPECT_EQ("abc", config->bagVersion);
  // Saving updates the record and overwrites the existing type 1 file.
  SaveBagVersion("xyz");
  EXPECT_EQ("xyz", config->bagVersion);
  EXPECT_EQ("xyz",
            suite_test::ReadFileOrEmpty(cwd.path() / "bagversion.data.1"));

  // Types without a bag version neither read nor write one.
  config->type = 2;
  SaveBagVersion("new");
  EXPECT_EQ("xyz", config->bagVersion);
  EXPECT_EQ("two",
            suite_test::ReadFileOrEmpty(cwd.path() / "bagversion.data.2"));

  // Fix data has its own file; a missing one reads as empty.
  config->type = 4;
  LoadBagVersion();
  EXPECT_EQ("", config->bagVersion);
  SaveBagVersion("/qv2fix.1.0.3.slorn.list");
  EXPECT_EQ("/qv2fix.1.0.3.slorn.list",
            suite_test::ReadFileOrEmpty(cwd.path() / "bagversion.data.4"));
}

TEST(ReplaceTest, ReplaceAllAndFirst) {
  std::string path = "C:\\Games\\qv";
  ReplaceAll(path, "\\", "\\\\");
  EXPECT_EQ("C:\\\\Games\\\\qv", path);  // Each backslash exactly doubled.

  std::string text = "aXbXc";
  ReplaceAll(text, "X", "XX");  // Inserted text is never searched again.
  EXPECT_EQ("aXXbXXc", text);
  ReplaceAll(text, "", "y");  // An empty pattern changes nothing.
  EXPECT_EQ("aXXbXXc", text);

  std::string name = "/a/b";
  ReplaceFirst(name, "/", "");
  EXPECT_EQ("a/b", name);
  ReplaceFirst(name, "zz", "q");
  EXPECT_EQ("a/b", name);
}

TEST(MakeDownloadIdTest, MillisecondsOfTheWallClock) {
  int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  int64_t id = MakeDownloadId();
  // A one-second margin covers the time between the two clock reads.
  EXPECT_LE(std::abs(id - now_ms), 1000);
}

}  // namespace
}  // namespace fetra
