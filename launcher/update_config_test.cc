/*
 * Tests the line rules of ParseUpdateList and the version comparison of IsNewerListVersion. It
 * also tests how GetInstalledVersion and GetUpdateUrls read ini files in a scoped launcher
 * directory. A last test checks that no address is tried without an installed version.
 * Cache-reading calls pass refresh, except where keeping the cache is itself under test.
 */
#include "launcher/update_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/strings/utf_string_conversions.h"
#include "base/version.h"
#include "launcher/launcher_test_util.h"

namespace {

using Versions = std::vector<std::string>;

// Each case pairs a body with the first tokens expected. The six-line case drops a '#' line, a
// one-token line, a three-token line and a tab-joined pair, because tokens are split at spaces
// only.
TEST(UpdateListTest, LineRules) {
  struct Case {
    std::string body;
    Versions expected;
  } cases[] = {
      // The six-line list: only "1.0.1 a" and "0.9.9 c" count.
      {"1.0.1 a\r\n#1.0.2 b\r\n1.0.3\r\n1.0.4 x y\r\n0.9.9 c\r\n1.0.5\tz\r\n",
       {"1.0.1", "0.9.9"}},
      // Any run of CR and LF separates; lines and tokens are trimmed.
      {"\r\r\n  2.0 a  \r\r\r3.0   b\n\n\t4.0 c\t\n", {"2.0", "3.0", "4.0"}},
      {"5.0 a#", {"5.0"}},  // '#' only matters in the first token
      {"a#b c\n", {}},
      {"6.0 a\n7.0 b", {"6.0", "7.0"}},  // no final line end
      {std::string("8.0 a\n9.0 b\0\n10.0 c\n", 19), {"8.0", "9.0"}},
      {"", {}},
      // Junk with two tokens counts here; its token is no version.
      {"<html><body>not found</body></html>", {"<html><body>not"}},
      {"<html> <body>not found</body> </html>", {}},
      {"\xFF\xFE\x01 \x80\n1.0\xC0 x\n", {"\xFF\xFE\x01", "1.0\xC0"}},
  };
  // The trace prints the body, which identifies a failing case. The NUL case is built with an
  // explicit length of 19, so the NUL and the text after it reach ParseUpdateList.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(c.expected, ParseUpdateList(c.body));
  }
}

TEST(UpdateListTest, NewerVersions) {
  struct Case {
    const char* installed;
    const char* token;
    bool newer;
  } cases[] = {
      {"1.0.0", "1.0.1", true},    {"1.0.0", "0.9.9", false},
      {"1.0.0", "1.0.0", false},   {"1.2", "1.2.0.0", false},
      {"1.2", "1.2.0.1", true},    {"1.1.9", "1.2.*", true},
      {"1.2.5", "1.2.*", false},   {"1.3", "1.2.*", false},
      {"1.0", "01.2", false},      {"1.0", "1..2", false},
      {"1.0", "1.02.3", true},     {"1.0", "junk", false},
      {"1.0", "*", false},         {"1.0", "4294967296", false},
      {"1.0", "4294967295", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " < " + c.token);
    EXPECT_EQ(c.newer, IsNewerListVersion(base::Version(c.installed), c.token));
  }
  // A default-constructed installed version is invalid, so no token counts as newer.
  EXPECT_FALSE(IsNewerListVersion(base::Version(), "1.0"));
}

// Rewrites update.ini between checks in the one launcher directory and reads with refresh, except
// where the cache itself is under test.
TEST(InstalledVersionTest, ReadsCutsAndKeepsTheCache) {
  ScopedLauncherDir launcher;
  EXPECT_FALSE(GetInstalledVersion(true).IsValid());  // no update.ini

  struct Case {
    const char* value;
    bool valid;
  } cases[] = {{"01.2", false},
               {"1..2", false},
               {"1.02.3", true},
               {"\"2.0.1\"", true},
               {"1.2.3 ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    launcher.Write("qv3/update.ini",
                   std::string("[Setting]\r\nVersion=") + c.value + "\r\n");
    EXPECT_EQ(c.valid, GetInstalledVersion(true).IsValid());
  }

  // A value of 40 characters is cut to 31: "1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1".
  launcher.Write(
      "qv3/update.ini",
      "[Setting]\nVersion=1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.11\n");
  // The 32-character buffer keeps 31 characters, fifteen "1." pairs and a final "1", and the
  // result is still a valid version.
  EXPECT_EQ("1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1",
            GetInstalledVersion(true).GetString());

  launcher.Write("qv3/update.ini", "[Setting]\nVersion=3.4\n");
  EXPECT_EQ("3.4", GetInstalledVersion(true).GetString());
  // Without refresh a valid cached version is kept.
  launcher.Write("qv3/update.ini", "[Setting]\nVersion=3.5\n");
  EXPECT_EQ("3.4", GetInstalledVersion(false).GetString());
  // An empty value or a removed file leaves the cache as it is.
  launcher.Write("qv3/update.ini", "[Setting]\nVersion=\n");
  EXPECT_EQ("3.4", GetInstalledVersion(true).GetString());
  std::filesystem::remove(launcher.root() / "update.ini");
  EXPECT_EQ("3.4", GetInstalledVersion(true).GetString());
  // An invalid value replaces it.
  launcher.Write("qv3/update.ini", "[Setting]\nVersion=x\n");
  EXPECT_FALSE(GetInstalledVersion(true).IsValid());
}

TEST(UpdateUrlsTest, KeysAndPrecedence) {
  ScopedLauncherDir launcher;
  // Neither ini file exists yet, so there are no addresses.
  EXPECT_TRUE(GetUpdateUrls().empty());

  std::string long_url = "https://h.example/" + std::string(300, 'p');
  launcher.Write("qv3/update.ini",
                 "[Setting]\n"
                 "UpdateURL5=https://five.example/\n"
                 "UpdateURL=https://one.example/\n"
                 "UpdateURL2=\n"
                 "UpdateURL3=" +
                     long_url +
                     "\n"
                     "UpdateURL6=https://six.example/\n"
                     "updateurl4 = https://four.example/\n");
  // Expected in key order, not file order. The empty UpdateURL2 and the UpdateURL6 key are absent,
  // the 300-character path of UpdateURL3 is cut to 255, and the lower-case, spaced updateurl4 line
  // still matches.
  std::vector<std::u16string> expected = {
      u"https://one.example/",
      base::UTF8ToUTF16(long_url.substr(0, 255)),
      u"https://four.example/",
      u"https://five.example/",
  };
  EXPECT_EQ(expected, GetUpdateUrls());

  // update_pre.ini replaces update.ini's addresses, even without keys.
  launcher.Write("qv3/update_pre.ini", "[Setting]\nVersion=1.0\n");
  EXPECT_TRUE(GetUpdateUrls().empty());
  launcher.Write("qv3/update_pre.ini",
                 "[Setting]\nUpdateURL2=https://pre.example/\n");
  EXPECT_EQ(std::vector<std::u16string>{u"https://pre.example/"},
            GetUpdateUrls());
}

// Covers the rule that nothing is fetched while the installed version is invalid.
TEST(PendingVersionsTest, NoFetchWithoutInstalledVersion) {
  ScopedLauncherDir launcher;
  // An address that would fail loudly if it were tried.
  launcher.Write("qv3/update.ini",
                 "[Setting]\nUpdateURL=http://127.0.0.1:1/list\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(GetPendingPatchVersions(true).empty());
  // An empty capture shows that no address was tried, since a failed fetch to port 1 would be
  // written to standard error.
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

}  // namespace
