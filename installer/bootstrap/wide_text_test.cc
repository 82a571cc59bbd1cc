/*
 * Checks FixedWideText's fitting rules, and the UTF-8 and UTF-16 conversions and the ASCII-only
 * case folding of wide_text.h.
 */
#include "installer/bootstrap/wide_text.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

// Traced with N = 6: "abcde" fits since 5 < 6 - 0; "f" fails since 1 >= 6 - 5; "abcdef" fails
// since 6 >= 6 and leaves the text empty; WriteAt(1) keeps "a" of "ab" and appends "XYZ".
TEST(WideTextTest, CopyThatDoesNotFitEmptiesAppendLeavesAsItWas) {
  FixedWideText<6> text;
  EXPECT_TRUE(text.Copy(u"abcde"));  // five units and the terminator
  EXPECT_FALSE(text.Append(u"f"));
  EXPECT_EQ(text.view(), u"abcde");
  EXPECT_FALSE(text.Copy(u"abcdef"));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.c_str()[0], 0);
  EXPECT_TRUE(text.Copy(u"ab"));
  EXPECT_TRUE(text.WriteAt(1, u"XYZ"));
  EXPECT_EQ(text.view(), u"aXYZ");
}

TEST(WideTextTest, ConvertsAndFoldsOnlyAsciiLetters) {
  PathText path;
  // The escaped UTF-8 bytes and the UTF-16 literal on the next line are the same text, so the
  // conversion must round-trip byte for byte through ToNativePath.
  EXPECT_TRUE(
      AppendNative(&path, "/tmp/\xE5\xAE\x89\xE8\xA3\x85/\xF0\x9F\x8E\xAE"));
  EXPECT_EQ(path.view(), u"/tmp/安装/🎮");
  NativePath native = ToNativePath(path.view());
  ASSERT_TRUE(native.ok);
  EXPECT_STREQ(native.bytes, "/tmp/\xE5\xAE\x89\xE8\xA3\x85/\xF0\x9F\x8E\xAE");
  EXPECT_FALSE(AppendNative(&path, "\xC0\x80"));  // overlong
  EXPECT_FALSE(ToNativePath(u"\xD800x").ok);      // lone surrogate

  // Position 4 counts the quote, '/', 'X' and '/' before "QVDL"; the ASCII letters match in any
  // case.
  EXPECT_EQ(FindNoCase(u"\"/X/QVDL_MINI.EXE\" a", u"qvdl_mini.exe"), 4u);
  // 'Ü' is not an ASCII letter, so it is not folded and nothing is found.
  EXPECT_EQ(FindNoCase(u"SETÜP", u"setüp"), std::u16string_view::npos);
}

}  // namespace
}  // namespace installer
