/*
 * Checks the profile reader on files written to a temporary folder. It covers lookup rules (letter
 * case, trimming, quotes, the first section winning, defaults), cutting to the buffer and the
 * counts returned, and decoding of UTF-16LE and UTF-8 files. It also covers invalid bytes, a
 * missing file and a folder in place of a file.
 */
#include "platform/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files/file_path.h"
#include "base/strings/utf_string_conversions.h"
#include "tests/support/test_server.h"

namespace platform {
namespace {

base::FilePath WriteIni(const suite_test::ScopedTempDir& dir,
                        const std::string& bytes) {
  auto path = dir.path() / "test.ini";
  suite_test::WriteFileOrDie(path, bytes);
  return base::FilePath(path.string());
}

TEST(IniReaderTest, LookupRules) {
  suite_test::ScopedTempDir dir;
  // The text mixes CRLF, LF and bare CR line ends. It has a comment, a key before any section, a
  // line without '=' and a second section whose name differs from the first only in letter case.
  base::FilePath ini = WriteIni(dir,
                                "; comment\r\n"
                                "top=outside any section\r\n"
                                "[Setting]\r\n"
                                "Version = 1.0.2  \r\n"
                                "UpdateURL=\"https://a.example/list\"\r\n"
                                "Single='x y'\r\n"
                                "Lonely=\"\r\n"
                                "Mixed=\"abc'\r\n"
                                "Empty=\r\n"
                                "NoEquals\r\n"
                                "  [ Other ]  \n"
                                "Version=9\n"
                                "[SETTING]\r"
                                "Version=second section\r"
                                "Late=only in second\r");
  // Lonely keeps its single quote and Mixed keeps both of its quotes, because only a matching pair
  // is removed. Late is only in the second section, and top lies outside any section, so both give
  // dflt.
  struct Case {
    const char16_t* app;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      {u"Setting", u"Version", u"1.0.2"},
      {u"setting", u"VERSION", u"1.0.2"},
      {u"Setting", u"UpdateURL", u"https://a.example/list"},
      {u"Setting", u"Single", u"x y"},
      {u"Setting", u"Lonely", u"\""},
      {u"Setting", u"Mixed", u"\"abc'"},
      {u"Setting", u"Empty", u""},
      {u"Setting", u"NoEquals", u"dflt"},
      {u"Other", u"Version", u"9"},
      {u"Setting", u"Late", u"dflt"},     // only the first section counts
      {u"Setting", u"Missing", u"dflt"},  // default
      {u"Nowhere", u"Version", u"dflt"},
      {u"Setting", u"top", u"dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::UTF16ToUTF8(std::u16string(c.app) + u"/" + c.key));
    EXPECT_EQ(c.expected,
              GetPrivateProfileString(c.app, c.key, u"dflt", 256, ini));
  }
}

TEST(IniReaderTest, BufferCutsAndCounts) {
  suite_test::ScopedTempDir dir;
  base::FilePath ini = WriteIni(dir, "[s]\nk=0123456789\n");
  // The buffer is one unit larger than the largest size tested, so the '#' just past each buffer
  // can be checked.
  char16_t buffer[17];
  // Size 11 holds all ten digits and the NUL; size 10 loses the last digit to the NUL; size 1 has
  // room only for the NUL.
  struct Case {
    uint32_t size;
    uint32_t count;
    std::u16string text;
  } cases[] = {
      {16, 10, u"0123456789"},
      {11, 10, u"0123456789"},
      {10, 9, u"012345678"},
      {2, 1, u"0"},
      {1, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(c.count,
              GetPrivateProfileString(u"s", u"k", u"", buffer, c.size, ini));
    EXPECT_EQ(c.text, std::u16string(buffer));
    EXPECT_EQ(u'#', buffer[c.size]);  // nothing written past the buffer
  }
  buffer[0] = u'#';
  // With size 0, even the first unit stays untouched.
  EXPECT_EQ(0u, GetPrivateProfileString(u"s", u"k", u"", buffer, 0, ini));
  EXPECT_EQ(u'#', buffer[0]);

  // The default: trailing blanks removed, then cut like a value.
  EXPECT_EQ(u"  de",
            GetPrivateProfileString(u"s", u"x", u"  default  ", 5, ini));
  // When there is room to spare, only the trailing blanks of the default go and its leading blanks
  // stay.
  EXPECT_EQ(u"  default",
            GetPrivateProfileString(u"s", u"x", u"  default  ", 64, ini));
}

TEST(IniReaderTest, EncodingsAndMissingFile) {
  suite_test::ScopedTempDir dir;
  // UTF-16LE with byte-order mark.
  std::u16string text = u"[Setting]\r\nVersion=1.2.3\r\nName=游戏\r\n";
  // \xFF\xFE is the UTF-16LE byte-order mark; each unit follows it as its low byte, then its high
  // byte.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  base::FilePath ini = WriteIni(dir, bytes);
  EXPECT_EQ(u"1.2.3",
            GetPrivateProfileString(u"Setting", u"Version", u"", 32, ini));
  EXPECT_EQ(u"游戏",
            GetPrivateProfileString(u"Setting", u"Name", u"", 32, ini));

  // UTF-8 with byte-order mark; invalid bytes do not stop the reader.
  ini = WriteIni(dir,
                 "\xEF\xBB\xBF[Setting]\nName=游戏\nBad=a\xFF"
                 "b\n");
  // The literal is split after \xFF so that b is not read as part of the escape. The reader skips
  // the UTF-8 mark before [Setting].
  EXPECT_EQ(u"游戏",
            GetPrivateProfileString(u"Setting", u"Name", u"", 32, ini));
  EXPECT_EQ(u"a\uFFFDb",
            GetPrivateProfileString(u"Setting", u"Bad", u"", 32, ini));

  // No file exists at this path, so every lookup gives the default.
  base::FilePath missing(dir.path().string() + "/missing.ini");
  EXPECT_EQ(u"d",
            GetPrivateProfileString(u"Setting", u"Name", u"d", 32, missing));
  // A folder in place of the file reads as a file without keys.
  EXPECT_EQ(u"d", GetPrivateProfileString(u"Setting", u"Name", u"d", 32,
                                          base::FilePath(dir.path().string())));
}

}  // namespace
}  // namespace platform
