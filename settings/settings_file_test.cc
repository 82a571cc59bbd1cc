#include "settings/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/https_url.h"
#include "settings/setting_keys.h"
#include "tests/support/test_server.h"

namespace settings {
namespace {

// `latin1` as UTF-16LE behind its byte-order mark.
std::string Utf16LeWithMark(std::string_view latin1) {
  std::string bytes = "\xFF\xFE";
  for (char c : latin1) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

// `latin1` as UTF-16BE behind its byte-order mark.
std::string Utf16BeWithMark(std::string_view latin1) {
  std::string bytes = "\xFE\xFF";
  for (char c : latin1) {
    bytes.push_back('\0');
    bytes.push_back(c);
  }
  return bytes;
}

class SettingsFileTest : public testing::Test {
 protected:
  void TearDown() override { SetFileForTesting(std::string()); }

  // Makes the reader read `bytes` as settings.ini.
  void UseFile(const std::string& bytes) {
    const auto file = dir_.path() / "settings.ini";
    suite_test::WriteFileOrDie(file, bytes);
    SetFileForTesting(file.string());
  }

  suite_test::ScopedTempDir dir_;
};

// The same files every program and the download engine read: each must give
// the same ca_file.
TEST_F(SettingsFileTest, EveryFileFormGivesTheSameValue) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string ca_file;
  } cases[] = {
      {"plain", "[common]\nca_file=/x/ca.pem\n", "/x/ca.pem"},
      {"utf8 byte-order mark", "\xEF\xBB\xBF[common]\nca_file=/x/ca.pem\n",
       "/x/ca.pem"},
      {"crlf and blanks", "[common]\r\n  ca_file =  /x/ca.pem \t\r\n",
       "/x/ca.pem"},
      {"cr only", "[common]\rca_file=/x/ca.pem\r", "/x/ca.pem"},
      {"letter case", "[COMMON]\nCA_FILE=/x/ca.pem\n", "/x/ca.pem"},
      {"double quotes", "[common]\nca_file=\"/x/my ca.pem\"\n", "/x/my ca.pem"},
      {"single quotes", "[common]\nca_file='/x/ca.pem'\n", "/x/ca.pem"},
      {"unmatched quote kept", "[common]\nca_file=/x/ca.pem\"\n",
       "/x/ca.pem\""},
      {"repeated section ignored",
       "[common]\nother=1\n[fetra]\n[common]\nca_file=/wrong.pem\n", ""},
      {"first key counts", "[common]\nca_file=/x/ca.pem\nca_file=/wrong.pem\n",
       "/x/ca.pem"},
      {"other sections ignored",
       "ca_file=/top.pem\n[fetra]\nca_file=/wrong.pem\n[common]\n"
       "; ca_file=/comment.pem\nca_file=/x/ca.pem\n",
       "/x/ca.pem"},
      {"utf16le byte-order mark",
       Utf16LeWithMark("[common]\r\nca_file=/x/\xE9.pem\r\n"),
       "/x/\xC3\xA9.pem"},
      {"utf16be byte-order mark",
       Utf16BeWithMark("[common]\r\nca_file=/x/\xE9.pem\r\n"),
       "/x/\xC3\xA9.pem"},
      {"relative to the file", "[common]\nca_file=certs/ca.pem\n",
       (dir_.path() / "certs/ca.pem").string()},
      {"empty", "[common]\nca_file=\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFile(c.bytes);
    EXPECT_EQ(c.ca_file, CaFile());
  }
}

TEST_F(SettingsFileTest, FileValuesOverrideDefaults) {
  UseFile(
      "[FETRA]\n"
      "listhost = 127.0.0.1:8443\n"
      "patchHost=\n"
      "[launcher]\n"
      "makerHost=\"127.0.0.1:9443\"\n");
  EXPECT_EQ("127.0.0.1:8443", Get(Setting::kListHost));
  EXPECT_EQ("127.0.0.1:9443", Get(Setting::kMakerHost));
  // Empty in the file: the default stays.
  EXPECT_EQ("patch.update.veldra3.example", Get(Setting::kPatchHost));
  EXPECT_EQ("download.update.veldra3.example", Get(Setting::kDownloadHost));
  EXPECT_EQ("5c0e9d71a2b84f36e07d1c9a3b6f2e48", Get(Setting::kCrashAppKey));
  // The programs' addresses on those servers.
  EXPECT_EQ("https://127.0.0.1:9443/h5/x",
            HttpsUrl(Setting::kMakerHost, "/h5/x"));
  EXPECT_EQ("https://patch.update.veldra3.example",
            HttpsUrl(Setting::kPatchHost, ""));
}

TEST_F(SettingsFileTest, MissingFileGivesEveryDefault) {
  SetFileForTesting((dir_.path() / "absent.ini").string());
  for (const SettingKey& key : AllSettingKeys()) {
    SCOPED_TRACE(key.key);
    EXPECT_EQ(key.default_value, Get(key.setting));
  }
  EXPECT_EQ("", CaFile());
}

// A settings.ini that is there but is no regular file of at most 1 MiB is
// an error, told at once, and no setting falls back to its default. A FIFO
// holds a whole settings text whose writer is gone, so that only the kind
// of the file keeps it from being read.
TEST_F(SettingsFileTest, FileThatCannotBeUsedIsAnErrorNotTheDefaults) {
  const std::string text = "[common]\nca_file=/x/ca.pem\n";
  const auto file = dir_.path() / "settings.ini";
  const auto other = dir_.path() / "other.ini";
  suite_test::WriteFileOrDie(other, text);
  int fifo_reader = -1;
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* error;
  } cases[] = {
      {"FIFO with data",
       [&] {
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         // The reader keeps the data in the pipe once the writer is gone.
         fifo_reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(fifo_reader, 0);
         int writer = open(file.c_str(), O_WRONLY | O_NONBLOCK);
         ASSERT_GE(writer, 0);
         ASSERT_EQ(write(writer, text.data(), text.size()),
                   static_cast<ssize_t>(text.size()));
         close(writer);
       },
       "not a regular file"},
      {"link to /dev/zero",
       [&] { std::filesystem::create_symlink("/dev/zero", file); },
       "symbolic link"},
      {"link to a settings file",
       [&] { std::filesystem::create_symlink(other, file); }, "symbolic link"},
      {"folder", [&] { std::filesystem::create_directory(file); },
       "not a regular file"},
      {"over 1 MiB",
       [&] {
         suite_test::WriteFileOrDie(file,
                                    text + std::string(1024 * 1024, '\n'));
       },
       "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file);
    c.make();
    SetFileForTesting(file.string());
    const std::string error = FileError();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.rfind(file.string(), 0), 0u) << error;
    EXPECT_EQ("", CaFile());
    EXPECT_EQ("", Get(Setting::kListHost));
    if (fifo_reader >= 0)
      close(fifo_reader);
    fifo_reader = -1;
  }

  // An absent file is no error; a usable one neither.
  std::filesystem::remove_all(file);
  SetFileForTesting(file.string());
  EXPECT_EQ("", FileError());
  UseFile(text);
  EXPECT_EQ("", FileError());
  EXPECT_EQ("/x/ca.pem", CaFile());
}

TEST_F(SettingsFileTest, ReadOncePerProcess) {
  UseFile("[reporter]\nstatisticsHost=one\n");
  EXPECT_EQ("one", Get(Setting::kStatisticsHost));
  suite_test::WriteFileOrDie(dir_.path() / "settings.ini",
                             "[reporter]\nstatisticsHost=two\n");
  EXPECT_EQ("one", Get(Setting::kStatisticsHost));
}

// The README's "Settings" section names every key of the table with its
// section: "`[section] key`", or "`key`" in the item that starts with
// "`[section]`".
TEST(SettingKeysTest, ReadmeListsEveryKey) {
  std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  const std::string text = readme.str();
  const size_t begin = text.find("\n## Settings\n");
  ASSERT_NE(std::string::npos, begin);
  const size_t end = text.find("\n## ", begin + 1);
  const std::string section = text.substr(begin, end - begin);

  // The list items, their continuation lines joined.
  std::vector<std::string> items;
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("- ", 0) == 0)
      items.push_back(line);
    else if (!items.empty() && line.rfind("  ", 0) == 0)
      items.back() += " " + line.substr(2);
  }
  for (const SettingKey& key : AllSettingKeys()) {
    const std::string name(key.key);
    const std::string tag = "[" + std::string(key.section) + "]";
    // Listed as "`[Section] Key`" in any item, or as "`Key`" in the item
    // that starts with "- `[Section]`".
    std::string tagged_key = "`";
    tagged_key.append(tag).append(" ").append(name).append("`");
    std::string section_item = "- `";
    section_item.append(tag).append("`");
    std::string quoted_key = "`";
    quoted_key.append(name).append("`");
    bool listed = false;
    for (const std::string& item : items) {
      listed = listed || item.find(tagged_key) != std::string::npos;
      listed = listed || (item.rfind(section_item, 0) == 0 &&
                          item.find(quoted_key) != std::string::npos);
    }
    EXPECT_TRUE(listed) << tag << " " << name << " is missing from README.md";
  }
}

}  // namespace
}  // namespace settings
