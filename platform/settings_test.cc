/*
 * Checks the settings reader against ini files written into a temporary folder. Each test points
 * the reader at its own file with SetSettingsFileForTesting, and the fixture points it back at the
 * default file afterwards.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include "base/files/file_path.h"
#include "tests/support/test_server.h"

namespace platform {
namespace {

class SettingsTest : public testing::Test {
 protected:
  // An empty path returns the reader to settings.ini beside the executable, so a later test never
  // reads this test's file.
  void TearDown() override { SetSettingsFileForTesting(base::FilePath()); }
  suite_test::ScopedTempDir dir_;
};

TEST_F(SettingsTest, FileValuesOverrideDefaults) {
  auto file = dir_.path() / "settings.ini";
  // Section names (FETRA, fetra, Fetra) and key names (listhost, listHost) match regardless of
  // case, blanks around '=' are dropped and the quotes around a value are removed.
  suite_test::WriteFileOrDie(file,
                             "[common]\n"
                             "ca_file=certs/ca.pem\n"
                             "[FETRA]\n"
                             "listhost = 127.0.0.1:8443\n"
                             "patchHost=\n"
                             "[launcher]\n"
                             "extra=\"quoted value\"\n");
  SetSettingsFileForTesting(base::FilePath(file.string()));
  EXPECT_EQ("127.0.0.1:8443", GetSetting("fetra", "listHost"));
  // Empty in the file: the default stays.
  EXPECT_EQ("patch.update.veldra3.example", GetSetting("fetra", "patchHost"));
  EXPECT_EQ("download.update.veldra3.example",
            GetSetting("Fetra", "downloadHost"));
  EXPECT_EQ("quoted value", GetSetting("launcher", "extra"));
  // A key with no value in the file and no default reads as empty.
  EXPECT_EQ("", GetSetting("launcher", "unknown"));
  EXPECT_EQ("5c93cc06b96244ad606e55c9d0dfd8cf", GetSetting("crash", "appkey"));
  // A relative CA file lies beside settings.ini.
  EXPECT_EQ((dir_.path() / "certs/ca.pem").string(), CaFile());
}

TEST_F(SettingsTest, ReadOncePerProcess) {
  auto file = dir_.path() / "settings.ini";
  suite_test::WriteFileOrDie(file, "[reporter]\nstatisticsHost=one\n");
  SetSettingsFileForTesting(base::FilePath(file.string()));
  EXPECT_EQ("one", GetSetting("reporter", "statisticsHost"));
  // The file is rewritten on disk, yet the value stays the one from the first read.
  suite_test::WriteFileOrDie(file, "[reporter]\nstatisticsHost=two\n");
  EXPECT_EQ("one", GetSetting("reporter", "statisticsHost"));
}

TEST_F(SettingsTest, MissingFileGivesDefaults) {
  SetSettingsFileForTesting(
      base::FilePath((dir_.path() / "absent.ini").string()));
  // A missing file is not an error: the CA file is empty and the keys keep their defaults.
  EXPECT_EQ("", CaFile());
  EXPECT_EQ("stats.veldra3.example", GetSetting("reporter", "statisticsHost"));
  EXPECT_EQ("list.update.veldra3.example", GetSetting("fetra", "listHost"));
  EXPECT_EQ("minidownload.update.veldra3.example",
            GetSetting("fetra", "miniDownloadHost"));
}

}  // namespace
}  // namespace platform
