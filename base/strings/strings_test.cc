/*
 * Tests the string helpers through tables and direct checks: number parsing and printing,
 * splitting, trimming and case handling, replacement, printf-style formatting, and UTF
 * conversions. The table tests run each row through both the char and the char16_t overloads,
 * converting the inputs with UTF8ToUTF16, so the two families must agree row for row. The parsing
 * rows also fix the value left in the output parameter after a failure, not only the returned
 * bool.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

TEST(StringNumberConversionsTest, StringToIntTable) {
  const struct {
    const char* input;
    int output;
    bool success;
  } cases[] = {
      {"0", 0, true},
      {"42", 42, true},
      {"+30", 30, true},
      {"-2147483648", std::numeric_limits<int>::min(), true},
      {"2147483647", std::numeric_limits<int>::max(), true},
      {"-0", 0, true},
      {"", 0, false},
      {" 30", 30, false},
      {"30 ", 30, false},
      {"30s", 30, false},
      {"\t\n\v\f\r 42", 42, false},
      {"x", 0, false},
      {"+", 0, false},
      {"-", 0, false},
      {"++1", 0, false},
      {"2147483648", std::numeric_limits<int>::max(), false},
      {"-2147483649", std::numeric_limits<int>::min(), false},
      {"99999999999999999999", std::numeric_limits<int>::max(), false},
      {"0x10", 0, false},
  };
  for (const auto& c : cases) {
    // Starting from a sentinel shows that the parser writes even when it fails: " 30" leaves 30,
    // "2147483648" clamps to INT_MAX, and "x" leaves 0.
    int output = 12345;
    EXPECT_EQ(c.success, StringToInt(c.input, &output)) << c.input;
    EXPECT_EQ(c.output, output) << c.input;
    std::u16string wide = UTF8ToUTF16(c.input);
    output = 12345;
    EXPECT_EQ(c.success, StringToInt(wide, &output)) << c.input;
    EXPECT_EQ(c.output, output) << c.input;
  }
}

TEST(StringNumberConversionsTest, UnsignedAnd64Bit) {
  unsigned u = 7;
  EXPECT_TRUE(StringToUint("4294967295", &u));
  EXPECT_EQ(4294967295u, u);
  // Overflow fails but clamps the output to the maximum; a negative input fails and stores 0, as
  // the next check shows.
  EXPECT_FALSE(StringToUint("4294967296", &u));
  EXPECT_EQ(4294967295u, u);
  EXPECT_FALSE(StringToUint("-1", &u));
  EXPECT_EQ(0u, u);
  int64_t i64 = 0;
  EXPECT_TRUE(StringToInt64("-9223372036854775808", &i64));
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), i64);
  EXPECT_FALSE(StringToInt64("9223372036854775808", &i64));
  EXPECT_EQ(std::numeric_limits<int64_t>::max(), i64);
  uint64_t u64 = 0;
  EXPECT_TRUE(StringToUint64("18446744073709551615", &u64));
  EXPECT_EQ(std::numeric_limits<uint64_t>::max(), u64);
  EXPECT_FALSE(StringToUint64("18446744073709551616", &u64));
  double d = 0;
  EXPECT_TRUE(StringToDouble("1.5e3", &d));
  EXPECT_EQ(1500.0, d);
  EXPECT_TRUE(StringToDouble("-0.25", &d));
  // Whitespace on either side and trailing junk make the parse fail, unlike a bare number.
  EXPECT_FALSE(StringToDouble(" 1.5", &d));
  EXPECT_FALSE(StringToDouble("1.5 ", &d));
  EXPECT_FALSE(StringToDouble("1.5x", &d));
  EXPECT_FALSE(StringToDouble("", &d));
  // Out-of-range and non-numeric forms such as "1e999" and "nan" are refused.
  EXPECT_FALSE(StringToDouble("1e999", &d));
  EXPECT_FALSE(StringToDouble("nan", &d));
  EXPECT_EQ("-12", NumberToString(-12));
  EXPECT_EQ(u"18446744073709551615",
            NumberToString16(std::numeric_limits<uint64_t>::max()));
  // 0.1 prints as "0.1", not as a long decimal expansion.
  EXPECT_EQ("0.1", NumberToString(0.1));
  int hex = 0;
  // Hex parsing accepts an optional 0x prefix and either case, but rejects values above INT_MAX
  // and a prefix with no digits after it.
  EXPECT_TRUE(HexStringToInt("0x1f", &hex));
  EXPECT_EQ(31, hex);
  EXPECT_TRUE(HexStringToInt("7FFFFFFF", &hex));
  EXPECT_FALSE(HexStringToInt("80000000", &hex));
  EXPECT_FALSE(HexStringToInt("0x", &hex));
}

TEST(StringSplitTest, Table) {
  const struct {
    const char* input;
    const char* separators;
    WhitespaceHandling whitespace;
    SplitResult result;
    std::vector<std::string> expected;
  } cases[] = {
      {"", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {}},
      {"a,b,,c", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "b", "", "c"}},
      {"a,b,,c", ",", KEEP_WHITESPACE, SPLIT_WANT_NONEMPTY, {"a", "b", "c"}},
      {",", ",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"", ""}},
      {" a , b ,  ", ",", TRIM_WHITESPACE, SPLIT_WANT_ALL, {"a", "b", ""}},
      {" a , b ,  ", ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY, {"a", "b"}},
      // A set of separators: lines split at CR or LF, runs dropped.
      {"1.0.1 a\r\n\r\n#1.0.2 b\n\n1.0.3\r",
       "\r\n",
       TRIM_WHITESPACE,
       SPLIT_WANT_NONEMPTY,
       {"1.0.1 a", "#1.0.2 b", "1.0.3"}},
      {"1.0.4  x\ty",
       " ",
       TRIM_WHITESPACE,
       SPLIT_WANT_NONEMPTY,
       {"1.0.4", "x\ty"}},
  };
  // Empty input gives no pieces even with SPLIT_WANT_ALL, while "," gives two empty ones.
  // TRIM_WHITESPACE trims each piece, so a trailing "  " becomes an empty piece that only
  // SPLIT_WANT_NONEMPTY drops. Each character of separators splits on its own, so the double space
  // in the last row makes an empty piece, and the tab stays inside "x\ty" because trimming touches
  // only the ends of pieces.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected,
              SplitString(c.input, c.separators, c.whitespace, c.result))
        << c.input;
    std::vector<std::u16string> wide_expected;
    for (const auto& piece : c.expected)
      wide_expected.push_back(UTF8ToUTF16(piece));
    EXPECT_EQ(wide_expected,
              SplitString(UTF8ToUTF16(c.input), UTF8ToUTF16(c.separators),
                          c.whitespace, c.result))
        << c.input;
  }
  // "::::" holds two separators back to back, which gives one empty piece between b and c.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "", "c"}),
            SplitStringUsingSubstr("a::b::::c", "::", KEEP_WHITESPACE,
                                   SPLIT_WANT_ALL));
  StringPairs pairs;
  EXPECT_TRUE(SplitStringIntoKeyValuePairs("a=1,b=2", '=', ',', &pairs));
  EXPECT_EQ(2u, pairs.size());
  // One pair without the key-value delimiter makes the whole split return false.
  EXPECT_FALSE(SplitStringIntoKeyValuePairs("a=1,b", '=', ',', &pairs));
}

TEST(StringUtilTest, TrimCaseAndReplace) {
  EXPECT_EQ("a b", TrimWhitespaceASCII(" \t\na b\v\f\r ", TRIM_ALL));
  EXPECT_EQ("a ", TrimWhitespaceASCII("  a ", TRIM_LEADING));
  std::string out;
  EXPECT_EQ(TRIM_ALL, TrimString("xxaxx", "x", &out));
  EXPECT_EQ("a", out);
  EXPECT_EQ(u"x", TrimWhitespace(u"\u3000x\u00a0", TRIM_ALL));
  EXPECT_EQ("abc", ToLowerASCII("AbC"));
  EXPECT_EQ(u"ABC\u00e9", ToUpperASCII(u"abc\u00e9"));
  EXPECT_TRUE(EqualsCaseInsensitiveASCII("QVFetra.exe", "qvfetra.EXE"));
  EXPECT_TRUE(
      StartsWith("Global\\x", "global", CompareCase::INSENSITIVE_ASCII));
  EXPECT_FALSE(StartsWith("Global\\x", "global"));
  EXPECT_TRUE(EndsWith(u"a.7z", u".7Z", CompareCase::INSENSITIVE_ASCII));
  std::string path = "C:\\a\\b";
  ReplaceChars(path, "\\", "!", &path);
  EXPECT_EQ("C:!a!b", path);
  std::string text = "aXbXc";
  ReplaceSubstringsAfterOffset(&text, 2, "X", "--");
  EXPECT_EQ("aXb--c", text);
  EXPECT_TRUE(IsStringUTF8("\xe4\xb8\xad"));
  EXPECT_FALSE(IsStringUTF8("\xe4\xb8"));
  EXPECT_FALSE(IsStringUTF8("\xc0\x80"));  // Overlong.
  EXPECT_TRUE(IsStringASCII("abc"));
  EXPECT_FALSE(IsStringASCII(u"\u00e9"));
  EXPECT_EQ("a, b", JoinString({"a", "b"}, ", "));
  EXPECT_EQ("v=1.2 n=7", StringPrintf("v=%s n=%d", "1.2", 7));
  // 5000 characters overflow StringAppendV's 1024-byte stack buffer, so this covers the second,
  // heap-buffer pass.
  std::string long_text = StringPrintf("%s", std::string(5000, 'x').c_str());
  EXPECT_EQ(5000u, long_text.size());
}

TEST(UtfConversionsTest, RoundTripAndInvalidInput) {
  const std::string utf8 = "a\xe4\xb8\xad\xf0\x9f\x98\x80";
  std::u16string utf16 = UTF8ToUTF16(utf8);
  // The three code points take 1, 3 and 4 UTF-8 bytes, and the last one becomes a surrogate pair
  // in UTF-16.
  EXPECT_EQ(u"a\u4e2d\U0001F600", utf16);
  EXPECT_EQ(utf8, UTF16ToUTF8(utf16));
  std::u16string out;
  // The literal is split because "\xffb" would be read as one hex escape; the explicit length 3
  // covers all three bytes, the invalid byte becomes U+FFFD, and the call returns false.
  EXPECT_FALSE(
      UTF8ToUTF16("a\xff"
                  "b",
                  3, &out));
  EXPECT_EQ(u"a\ufffdb", out);
  std::string narrow;
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  // A high surrogate followed by a non-surrogate is unpaired: it becomes the UTF-8 form of U+FFFD,
  // and 'y' is still converted after it.
  EXPECT_FALSE(UTF16ToUTF8(lone, 3, &narrow));
  EXPECT_EQ("x\xef\xbf\xbdy", narrow);
  EXPECT_EQ(u"abc", ASCIIToUTF16("abc"));
  EXPECT_EQ("abc", UTF16ToASCII(u"abc"));
}

}  // namespace
}  // namespace base
