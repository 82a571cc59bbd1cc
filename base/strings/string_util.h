/*
 * Declares ASCII and UTF-16 string helpers: character tests and case mapping, case-aware
 * comparison and prefix or suffix checks, trimming, character and substring replacement, encoding
 * checks, joining, and a raw buffer accessor. The single-character predicates and converters are
 * inline constexpr templates or overloads, so they can run at compile time. Most operations come
 * as a matching pair of char and char16_t overloads. The trimming and replacement functions either
 * write into an output string and report what they did, or take their options as input and return
 * a string_view.
 */
#ifndef BASE_STRINGS_STRING_UTIL_H_
#define BASE_STRINGS_STRING_UTIL_H_

#include <stddef.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// " \t\n\v\f\r".
extern const char kWhitespaceASCII[];
extern const char16_t kWhitespaceASCIIAs16[];
// ASCII white space plus the Unicode spaces.
extern const char16_t kWhitespaceUTF16[];

// StartsWith and EndsWith take this per call; SENSITIVE is their default, so a mixed-case match
// needs INSENSITIVE_ASCII passed explicitly.
enum class CompareCase { SENSITIVE, INSENSITIVE_ASCII };

// Bit flags: TRIM_ALL is 3, the OR of TRIM_LEADING (1) and TRIM_TRAILING (2), so a returned value
// can be tested with & for each end, and TRIM_NONE (0) means neither end.
enum TrimPositions {
  TRIM_NONE = 0,
  TRIM_LEADING = 1 << 0,
  TRIM_TRAILING = 1 << 1,
  TRIM_ALL = TRIM_LEADING | TRIM_TRAILING,
};

// Matches exactly the six characters listed for kWhitespaceASCII; Unicode spaces such as U+00A0
// never match, even when Char is char16_t.
template <typename Char>
constexpr bool IsAsciiWhitespace(Char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\v' ||
         c == '\f';
}
// These predicates compare against ASCII ranges only, so a byte above 0x7F fails them whether char
// is signed (the byte is negative) or unsigned (it lies above 'z').
template <typename Char>
constexpr bool IsAsciiAlpha(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
template <typename Char>
constexpr bool IsAsciiUpper(Char c) {
  return c >= 'A' && c <= 'Z';
}
template <typename Char>
constexpr bool IsAsciiLower(Char c) {
  return c >= 'a' && c <= 'z';
}
template <typename Char>
constexpr bool IsAsciiDigit(Char c) {
  return c >= '0' && c <= '9';
}
template <typename Char>
constexpr bool IsHexDigit(Char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') ||
         (c >= 'a' && c <= 'f');
}
// Only 'A' to 'Z' move, by 'a' - 'A' = 32; for example 'Q' (0x51) becomes 'q' (0x71), while
// digits, punctuation and bytes outside ASCII come back unchanged.
constexpr char ToLowerASCII(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
// The char16_t form uses the same range, so non-ASCII letters such as U+00E9 are returned as they
// are.
constexpr char16_t ToLowerASCII(char16_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + ('a' - 'A')) : c;
}
constexpr char ToUpperASCII(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c + ('A' - 'a')) : c;
}
constexpr char16_t ToUpperASCII(char16_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c + ('A' - 'a')) : c;
}
// 0-15 for a hex digit.
template <typename Char>
constexpr int HexDigitToInt(Char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  // For example 'b' reaches this branch and gives 'b' - 'a' + 10 = 11.
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  // Any character that is not a hex digit also returns 0, the same as '0', so callers that need to
  // tell them apart test IsHexDigit first.
  return 0;
}

std::string ToLowerASCII(std::string_view str);
std::u16string ToLowerASCII(std::u16string_view str);
std::string ToUpperASCII(std::string_view str);
std::u16string ToUpperASCII(std::u16string_view str);

// -1, 0 or 1, comparing ASCII letters without case.
int CompareCaseInsensitiveASCII(std::string_view a, std::string_view b);
int CompareCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b);
bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b);
bool EqualsCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b);
// |str| lower-cased equals |lowercase_ascii|.
bool LowerCaseEqualsASCII(std::string_view str,
                          std::string_view lowercase_ascii);
bool LowerCaseEqualsASCII(std::u16string_view str,
                          std::string_view lowercase_ascii);
bool EqualsASCII(std::u16string_view str, std::string_view ascii);

// With INSENSITIVE_ASCII, "Global\\x" starts with "global"; with the default SENSITIVE it does
// not, as the test checks.
bool StartsWith(std::string_view str,
                std::string_view search_for,
                CompareCase case_sensitivity = CompareCase::SENSITIVE);
bool StartsWith(std::u16string_view str,
                std::u16string_view search_for,
                CompareCase case_sensitivity = CompareCase::SENSITIVE);
bool EndsWith(std::string_view str,
              std::string_view search_for,
              CompareCase case_sensitivity = CompareCase::SENSITIVE);
bool EndsWith(std::u16string_view str,
              std::u16string_view search_for,
              CompareCase case_sensitivity = CompareCase::SENSITIVE);

// Removes characters of |trim_chars| from the ends; returns which ends
// had something removed.
TrimPositions TrimString(std::string_view input,
                         std::string_view trim_chars,
                         std::string* output);
// The test trims "x" from "xxaxx", gets TRIM_ALL because both ends lost characters, and finds "a"
// in the output.
TrimPositions TrimString(std::u16string_view input,
                         std::u16string_view trim_chars,
                         std::u16string* output);
// These forms take the ends to trim as input instead of reporting them; for example, TRIM_LEADING
// on "  a " gives "a " in the test.
std::string_view TrimString(std::string_view input,
                            std::string_view trim_chars,
                            TrimPositions positions);
std::u16string_view TrimString(std::u16string_view input,
                               std::u16string_view trim_chars,
                               TrimPositions positions);

TrimPositions TrimWhitespaceASCII(std::string_view input,
                                  TrimPositions positions,
                                  std::string* output);
std::string_view TrimWhitespaceASCII(std::string_view input,
                                     TrimPositions positions);
// The char16_t overloads also trim Unicode spaces: the test strips U+3000 and U+00A0 from around
// "x".
TrimPositions TrimWhitespace(std::u16string_view input,
                             TrimPositions positions,
                             std::u16string* output);
std::u16string_view TrimWhitespace(std::u16string_view input,
                                   TrimPositions positions);
TrimPositions TrimWhitespace(std::string_view input,
                             TrimPositions positions,
                             std::string* output);
std::string_view TrimWhitespace(std::string_view input,
                                TrimPositions positions);

bool ContainsOnlyChars(std::string_view input, std::string_view characters);
bool ContainsOnlyChars(std::u16string_view input,
                       std::u16string_view characters);

// The test rejects a three-byte sequence cut short after two bytes and an overlong two-byte form,
// and accepts the complete three-byte sequence.
bool IsStringUTF8(std::string_view str);
bool IsStringASCII(std::string_view str);
bool IsStringASCII(std::u16string_view str);

// Replaces every |find_this| at or after |start_offset| by |replace_with|.
void ReplaceSubstringsAfterOffset(std::string* str,
                                  size_t start_offset,
                                  std::string_view find_this,
                                  std::string_view replace_with);
// With an offset of 2, "aXbXc" keeps the X at index 1 and only the X at index 3 becomes "--",
// giving "aXb--c" in the test.
void ReplaceSubstringsAfterOffset(std::u16string* str,
                                  size_t start_offset,
                                  std::u16string_view find_this,
                                  std::u16string_view replace_with);
// Only the first occurrence.
void ReplaceFirstSubstringAfterOffset(std::string* str,
                                      size_t start_offset,
                                      std::string_view find_this,
                                      std::string_view replace_with);
void ReplaceFirstSubstringAfterOffset(std::u16string* str,
                                      size_t start_offset,
                                      std::u16string_view find_this,
                                      std::u16string_view replace_with);
// Replaces every character of |replace_chars| by |replace_with|; true when
// something was replaced.
bool ReplaceChars(std::string_view input,
                  std::string_view replace_chars,
                  std::string_view replace_with,
                  std::string* output);
// The test passes the same std::string as input and output, and "C:\\a\\b" comes back as "C:!a!b".
bool ReplaceChars(std::u16string_view input,
                  std::u16string_view replace_chars,
                  std::u16string_view replace_with,
                  std::u16string* output);
bool RemoveChars(std::string_view input,
                 std::string_view remove_chars,
                 std::string* output);
bool RemoveChars(std::u16string_view input,
                 std::u16string_view remove_chars,
                 std::u16string* output);

// The separator goes only between parts: {"a", "b"} with ", " yields "a, b", with nothing added
// before the first part or after the last.
std::string JoinString(const std::vector<std::string>& parts,
                       std::string_view separator);
std::string JoinString(const std::vector<std::string_view>& parts,
                       std::string_view separator);
// Lets callers pass a braced list of literals without first building a vector.
std::string JoinString(std::initializer_list<std::string_view> parts,
                       std::string_view separator);
std::u16string JoinString(const std::vector<std::u16string>& parts,
                          std::u16string_view separator);
std::u16string JoinString(const std::vector<std::u16string_view>& parts,
                          std::u16string_view separator);

// Resizes |str| to |length_with_null| - 1 and returns its buffer, for C
// functions that write into it.
char* WriteInto(std::string* str, size_t length_with_null);
char16_t* WriteInto(std::u16string* str, size_t length_with_null);

}  // namespace base

#endif  // BASE_STRINGS_STRING_UTIL_H_
