/*
 * Provides case-insensitive comparison, prefix and suffix tests, trimming, substring and character
 * replacement, joining, and ASCII and UTF-8 checks for 8- and 16-bit strings. Most public
 * functions are thin wrappers that pass string views to one template per operation, so both widths
 * share the same logic. Trimming is done on views in TrimStringPieceT. The copying forms call it,
 * then assign the resulting view to the output string.
 */
#include "base/strings/string_util.h"

#include <stdint.h>

#include <algorithm>

#include "base/strings/utf_string_conversion_utils.h"

namespace base {

// kWhitespaceASCII and kWhitespaceASCIIAs16 hold the same six characters. kWhitespaceUTF16 adds
// non-ASCII space characters, and the 16-bit TrimWhitespace uses it.
const char kWhitespaceASCII[] = " \t\n\v\f\r";
const char16_t kWhitespaceASCIIAs16[] = u" \t\n\v\f\r";
const char16_t kWhitespaceUTF16[] =
    u"\u0009\u000A\u000B\u000C\u000D\u0020\u0085\u00A0\u1680\u2000\u2001"
    u"\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029"
    u"\u202F\u205F\u3000";

namespace {

template <typename Str>
Str ToLowerASCIIImpl(std::basic_string_view<typename Str::value_type> str) {
  Str ret;
  // Reserving str.size() is exact, because each input unit maps to one output unit.
  ret.reserve(str.size());
  for (auto c : str)
    ret.push_back(ToLowerASCII(c));
  return ret;
}

template <typename Str>
Str ToUpperASCIIImpl(std::basic_string_view<typename Str::value_type> str) {
  Str ret;
  ret.reserve(str.size());
  for (auto c : str)
    ret.push_back(ToUpperASCII(c));
  return ret;
}

template <typename Char>
int CompareCaseInsensitiveASCIIT(std::basic_string_view<Char> a,
                                 std::basic_string_view<Char> b) {
  size_t i = 0;
  // Compares code units after lowering each one, and the first difference decides. If one string
  // is a prefix of the other, the shorter one sorts first, so "ab" against "ABC" gives -1.
  while (i < a.length() && i < b.length()) {
    Char lower_a = ToLowerASCII(a[i]);
    Char lower_b = ToLowerASCII(b[i]);
    if (lower_a < lower_b)
      return -1;
    if (lower_a > lower_b)
      return 1;
    ++i;
  }
  if (a.length() == b.length())
    return 0;
  return a.length() < b.length() ? -1 : 1;
}

template <typename Char>
bool StartsWithT(std::basic_string_view<Char> str,
                 std::basic_string_view<Char> search_for,
                 CompareCase case_sensitivity) {
  // A needle longer than the text cannot match. An empty needle always matches.
  if (search_for.size() > str.size())
    return false;
  std::basic_string_view<Char> source = str.substr(0, search_for.size());
  if (case_sensitivity == CompareCase::SENSITIVE)
    return source == search_for;
  return CompareCaseInsensitiveASCIIT(source, search_for) == 0;
}

template <typename Char>
bool EndsWithT(std::basic_string_view<Char> str,
               std::basic_string_view<Char> search_for,
               CompareCase case_sensitivity) {
  if (search_for.size() > str.size())
    return false;
  std::basic_string_view<Char> source =
      str.substr(str.size() - search_for.size());
  if (case_sensitivity == CompareCase::SENSITIVE)
    return source == search_for;
  return CompareCaseInsensitiveASCIIT(source, search_for) == 0;
}

template <typename Char>
std::basic_string_view<Char> TrimStringPieceT(
    std::basic_string_view<Char> input,
    std::basic_string_view<Char> trim_chars,
    TrimPositions positions,
    TrimPositions* trimmed) {
  // When every character is a trim character, find_first_not_of gives npos, and find_last_not_of's
  // npos plus one wraps to 0. Either way, such input takes the all-trimmed branch below.
  size_t begin =
      (positions & TRIM_LEADING) ? input.find_first_not_of(trim_chars) : 0;
  size_t end = (positions & TRIM_TRAILING)
                   ? input.find_last_not_of(trim_chars) + 1
                   : input.size();
  // This branch also covers empty input. In that case trimmed reports TRIM_NONE; for non-empty
  // input that was fully cut it reports every requested position.
  if (begin == std::basic_string_view<Char>::npos || end <= begin) {
    // Everything was trimmed.
    if (trimmed) {
      *trimmed =
          input.empty() ? TRIM_NONE : static_cast<TrimPositions>(positions);
    }
    return std::basic_string_view<Char>();
  }
  // Only the sides that actually lost characters are reported. For example, "  ab" with TRIM_ALL
  // gives begin 2 and end 4, so only TRIM_LEADING is set.
  if (trimmed) {
    *trimmed =
        static_cast<TrimPositions>((begin != 0 ? TRIM_LEADING : 0) |
                                   (end != input.size() ? TRIM_TRAILING : 0));
  }
  return input.substr(begin, end - begin);
}

template <typename Char>
TrimPositions TrimStringT(std::basic_string_view<Char> input,
                          std::basic_string_view<Char> trim_chars,
                          TrimPositions positions,
                          std::basic_string<Char>* output) {
  TrimPositions trimmed = TRIM_NONE;
  std::basic_string_view<Char> result =
      TrimStringPieceT(input, trim_chars, positions, &trimmed);
  output->assign(result.data(), result.size());
  return trimmed;
}

template <typename Char>
void DoReplaceSubstrings(std::basic_string<Char>* str,
                         size_t start_offset,
                         std::basic_string_view<Char> find_this,
                         std::basic_string_view<Char> replace_with,
                         bool replace_all) {
  // An empty pattern is ignored. It would match at every offset, and with an empty replacement the
  // offset would never advance.
  if (find_this.empty())
    return;
  size_t offset = start_offset;
  // The pointer-and-length form of find is used because find_this is a view that need not end in a
  // null.
  while ((offset = str->find(find_this.data(), offset, find_this.size())) !=
         std::basic_string<Char>::npos) {
    str->replace(offset, find_this.size(), replace_with.data(),
                 replace_with.size());
    // Scanning resumes after the inserted text, so replacement text is never matched again.
    // Replacing "a" with "aa" in "aa" gives "aaaa" and stops.
    offset += replace_with.size();
    if (!replace_all)
      break;
  }
}

template <typename Char>
bool ReplaceCharsT(std::basic_string_view<Char> input,
                   std::basic_string_view<Char> replace_chars,
                   std::basic_string_view<Char> replace_with,
                   std::basic_string<Char>* output) {
  // The result is built in a local string and moved into *output only at the end, so input may
  // view *output's own buffer. The return value says whether any character matched, even when
  // replace_with is empty, as it is for RemoveChars.
  std::basic_string<Char> result;
  bool removed = false;
  for (Char c : input) {
    if (replace_chars.find(c) != std::basic_string_view<Char>::npos) {
      result.append(replace_with.data(), replace_with.size());
      removed = true;
    } else {
      result.push_back(c);
    }
  }
  *output = std::move(result);
  return removed;
}

template <typename Str, typename Parts, typename Sep>
Str JoinStringT(const Parts& parts, Sep separator) {
  Str result;
  bool first = true;
  for (const auto& part : parts) {
    // The separator goes only between parts. For example, {"a", "b"} with ", " gives "a, b"; one
    // part is returned unchanged, and no parts give an empty string.
    if (!first)
      result.append(separator.data(), separator.size());
    result.append(part.data(), part.size());
    first = false;
  }
  return result;
}

}  // namespace

std::string ToLowerASCII(std::string_view str) {
  return ToLowerASCIIImpl<std::string>(str);
}
std::u16string ToLowerASCII(std::u16string_view str) {
  return ToLowerASCIIImpl<std::u16string>(str);
}
std::string ToUpperASCII(std::string_view str) {
  return ToUpperASCIIImpl<std::string>(str);
}
std::u16string ToUpperASCII(std::u16string_view str) {
  return ToUpperASCIIImpl<std::u16string>(str);
}

int CompareCaseInsensitiveASCII(std::string_view a, std::string_view b) {
  return CompareCaseInsensitiveASCIIT(a, b);
}
int CompareCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b) {
  return CompareCaseInsensitiveASCIIT(a, b);
}
bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b) {
  // The size check cuts short the common mismatch. The comparison alone would also give a nonzero
  // result for different lengths.
  return a.size() == b.size() && CompareCaseInsensitiveASCIIT(a, b) == 0;
}
bool EqualsCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareCaseInsensitiveASCIIT(a, b) == 0;
}

bool LowerCaseEqualsASCII(std::string_view str,
                          std::string_view lowercase_ascii) {
  if (str.size() != lowercase_ascii.size())
    return false;
  for (size_t i = 0; i < str.size(); ++i) {
    // Only str is lowered; lowercase_ascii is compared exactly as given.
    if (ToLowerASCII(str[i]) != lowercase_ascii[i])
      return false;
  }
  return true;
}

bool LowerCaseEqualsASCII(std::u16string_view str,
                          std::string_view lowercase_ascii) {
  if (str.size() != lowercase_ascii.size())
    return false;
  for (size_t i = 0; i < str.size(); ++i) {
    // Bytes are widened through unsigned char, so values of 0x80 and above keep their value
    // instead of sign-extending.
    if (ToLowerASCII(str[i]) !=
        static_cast<char16_t>(static_cast<unsigned char>(lowercase_ascii[i])))
      return false;
  }
  return true;
}

bool EqualsASCII(std::u16string_view str, std::string_view ascii) {
  if (str.size() != ascii.size())
    return false;
  for (size_t i = 0; i < str.size(); ++i) {
    // Bytes are widened as above, and no case folding is done, so this is an exact comparison.
    if (str[i] != static_cast<char16_t>(static_cast<unsigned char>(ascii[i])))
      return false;
  }
  return true;
}

bool StartsWith(std::string_view str,
                std::string_view search_for,
                CompareCase case_sensitivity) {
  return StartsWithT(str, search_for, case_sensitivity);
}
bool StartsWith(std::u16string_view str,
                std::u16string_view search_for,
                CompareCase case_sensitivity) {
  return StartsWithT(str, search_for, case_sensitivity);
}
bool EndsWith(std::string_view str,
              std::string_view search_for,
              CompareCase case_sensitivity) {
  return EndsWithT(str, search_for, case_sensitivity);
}
bool EndsWith(std::u16string_view str,
              std::u16string_view search_for,
              CompareCase case_sensitivity) {
  return EndsWithT(str, search_for, case_sensitivity);
}

TrimPositions TrimString(std::string_view input,
                         std::string_view trim_chars,
                         std::string* output) {
  return TrimStringT(input, trim_chars, TRIM_ALL, output);
}
TrimPositions TrimString(std::u16string_view input,
                         std::u16string_view trim_chars,
                         std::u16string* output) {
  return TrimStringT(input, trim_chars, TRIM_ALL, output);
}
std::string_view TrimString(std::string_view input,
                            std::string_view trim_chars,
                            TrimPositions positions) {
  // The returned view points into input, so it must not outlive the string that input refers to.
  return TrimStringPieceT(input, trim_chars, positions, nullptr);
}
std::u16string_view TrimString(std::u16string_view input,
                               std::u16string_view trim_chars,
                               TrimPositions positions) {
  return TrimStringPieceT(input, trim_chars, positions, nullptr);
}

TrimPositions TrimWhitespaceASCII(std::string_view input,
                                  TrimPositions positions,
                                  std::string* output) {
  return TrimStringT(input, std::string_view(kWhitespaceASCII), positions,
                     output);
}
std::string_view TrimWhitespaceASCII(std::string_view input,
                                     TrimPositions positions) {
  return TrimStringPieceT(input, std::string_view(kWhitespaceASCII), positions,
                          nullptr);
}
TrimPositions TrimWhitespace(std::u16string_view input,
                             TrimPositions positions,
                             std::u16string* output) {
  // The 16-bit form trims with the wider kWhitespaceUTF16 set. The 8-bit TrimWhitespace below
  // trims ASCII white space only.
  return TrimStringT(input, std::u16string_view(kWhitespaceUTF16), positions,
                     output);
}
std::u16string_view TrimWhitespace(std::u16string_view input,
                                   TrimPositions positions) {
  return TrimStringPieceT(input, std::u16string_view(kWhitespaceUTF16),
                          positions, nullptr);
}
TrimPositions TrimWhitespace(std::string_view input,
                             TrimPositions positions,
                             std::string* output) {
  return TrimWhitespaceASCII(input, positions, output);
}
std::string_view TrimWhitespace(std::string_view input,
                                TrimPositions positions) {
  return TrimWhitespaceASCII(input, positions);
}

bool ContainsOnlyChars(std::string_view input, std::string_view characters) {
  // An empty input contains no other character, so it returns true for any set.
  return input.find_first_not_of(characters) == std::string_view::npos;
}
bool ContainsOnlyChars(std::u16string_view input,
                       std::u16string_view characters) {
  return input.find_first_not_of(characters) == std::u16string_view::npos;
}

bool IsStringUTF8(std::string_view str) {
  const auto* src = reinterpret_cast<const unsigned char*>(str.data());
  size_t i = 0;
  while (i < str.size()) {
    uint32_t value;
    // ReadUTF8 reads the character at position i into value, and a false result makes the whole
    // string invalid. Code points U+FDD0 to U+FDEF, and any code point ending in FFFE or FFFF, are
    // also rejected.
    if (!ReadUTF8(src, str.size(), &i, &value))
      return false;
    // Non-characters are not valid interchange text.
    if ((value >= 0xFDD0 && value <= 0xFDEF) || (value & 0xFFFE) == 0xFFFE)
      return false;
  }
  return true;
}

bool IsStringASCII(std::string_view str) {
  for (char c : str) {
    // Casting to unsigned char makes any byte of 0x80 or above fail, whether char is signed or
    // not.
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

bool IsStringASCII(std::u16string_view str) {
  for (char16_t c : str) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

void ReplaceSubstringsAfterOffset(std::string* str,
                                  size_t start_offset,
                                  std::string_view find_this,
                                  std::string_view replace_with) {
  DoReplaceSubstrings(str, start_offset, find_this, replace_with, true);
}
void ReplaceSubstringsAfterOffset(std::u16string* str,
                                  size_t start_offset,
                                  std::u16string_view find_this,
                                  std::u16string_view replace_with) {
  DoReplaceSubstrings(str, start_offset, find_this, replace_with, true);
}
void ReplaceFirstSubstringAfterOffset(std::string* str,
                                      size_t start_offset,
                                      std::string_view find_this,
                                      std::string_view replace_with) {
  DoReplaceSubstrings(str, start_offset, find_this, replace_with, false);
}
void ReplaceFirstSubstringAfterOffset(std::u16string* str,
                                      size_t start_offset,
                                      std::u16string_view find_this,
                                      std::u16string_view replace_with) {
  DoReplaceSubstrings(str, start_offset, find_this, replace_with, false);
}

bool ReplaceChars(std::string_view input,
                  std::string_view replace_chars,
                  std::string_view replace_with,
                  std::string* output) {
  return ReplaceCharsT(input, replace_chars, replace_with, output);
}
bool ReplaceChars(std::u16string_view input,
                  std::u16string_view replace_chars,
                  std::u16string_view replace_with,
                  std::u16string* output) {
  return ReplaceCharsT(input, replace_chars, replace_with, output);
}
bool RemoveChars(std::string_view input,
                 std::string_view remove_chars,
                 std::string* output) {
  // An empty replacement turns the shared replace routine into removal. The return value still
  // says whether anything was removed.
  return ReplaceCharsT(input, remove_chars, std::string_view(), output);
}
bool RemoveChars(std::u16string_view input,
                 std::u16string_view remove_chars,
                 std::u16string* output) {
  return ReplaceCharsT(input, remove_chars, std::u16string_view(), output);
}

std::string JoinString(const std::vector<std::string>& parts,
                       std::string_view separator) {
  return JoinStringT<std::string>(parts, separator);
}
std::string JoinString(const std::vector<std::string_view>& parts,
                       std::string_view separator) {
  return JoinStringT<std::string>(parts, separator);
}
std::string JoinString(std::initializer_list<std::string_view> parts,
                       std::string_view separator) {
  return JoinStringT<std::string>(parts, separator);
}
std::u16string JoinString(const std::vector<std::u16string>& parts,
                          std::u16string_view separator) {
  return JoinStringT<std::u16string>(parts, separator);
}
std::u16string JoinString(const std::vector<std::u16string_view>& parts,
                          std::u16string_view separator) {
  return JoinStringT<std::u16string>(parts, separator);
}

char* WriteInto(std::string* str, size_t length_with_null) {
  str->reserve(length_with_null);
  // length_with_null counts a terminating null, so the string gets one character fewer. Passing 6
  // yields size 5, and data() then has room for those 5 plus the null that std::string keeps after
  // them. The pointer stays valid only until the string is next resized or reallocated.
  str->resize(length_with_null - 1);
  return str->data();
}

char16_t* WriteInto(std::u16string* str, size_t length_with_null) {
  str->reserve(length_with_null);
  str->resize(length_with_null - 1);
  return str->data();
}

}  // namespace base
