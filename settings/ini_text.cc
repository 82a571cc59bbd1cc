/*
 * Turns the bytes of a settings file into UTF-8 text and looks up one value in it. DecodeIniText
 * chooses UTF-16 decoding from the byte-order mark and encodes each code unit or surrogate pair
 * through AppendUtf8. FindIniValue then walks the text line by line, keeping two flags, whether
 * the wanted section is open and whether it has been seen, and it compares names after trimming
 * blanks and folding ASCII case.
 */
#include "settings/ini_text.h"

#include <stdint.h>

namespace settings {

namespace {

// CR and LF are not blanks, because they end lines in FindIniValue.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  }
  return true;
}

// Only one pair is removed, and only when both ends are the same quote: "x" becomes x, while "x'
// and a lone quote stay as they are.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The range of the code point picks one to four bytes; for example 0xFFFD becomes EF BF BD.
void AppendUtf8(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string text;
  text.reserve(bytes.size() / 2);
  // high is the offset of a unit's high byte, 0 for big-endian and 1 for little-endian; the
  // little-endian bytes 41 00 give 0x0041.
  const size_t high = big_endian ? 0 : 1;
  auto unit_at = [&bytes, high](size_t i) -> uint32_t {
    return static_cast<unsigned char>(bytes[i + 1 - high]) |
           (static_cast<unsigned char>(bytes[i + high]) << 8);
  };
  // A trailing odd byte is never read, because a unit needs both bytes.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = unit_at(i);
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. The test i + 3 < size makes sure the second unit is whole.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      uint32_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &text);
        i += 2;
        continue;
      }
    }
    // A surrogate of either half without its partner becomes U+FFFD.
    AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit, &text);
  }
  return text;
}

}  // namespace

std::string DecodeIniText(std::string_view bytes) {
  // The mark itself is dropped before decoding.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return Utf16ToUtf8(bytes.substr(2), /*big_endian=*/false);
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    return Utf16ToUtf8(bytes.substr(2), /*big_endian=*/true);
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB &&
      static_cast<unsigned char>(bytes[2]) == 0xBF) {
    bytes.remove_prefix(3);
  }
  // Without a UTF-16 mark the bytes are copied unchanged, invalid UTF-8 included.
  return std::string(bytes);
}

std::optional<std::string> FindIniValue(std::string_view text,
                                        std::string_view section,
                                        std::string_view key) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  bool in_section = false;
  bool section_seen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    // CR and LF each end a line, so CRLF leaves an empty line, which the next check skips.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';')
      continue;
    if (line.front() == '[') {
      // Once the matching section was open, the next header ends the search; section_seen keeps a
      // later section of the same name from opening.
      if (in_section)
        return std::nullopt;  // only the first section of the name counts
      // A header without "]" takes the rest of the line as its name.
      size_t close = line.find(']');
      std::string_view name = TrimBlanks(line.substr(
          1, close == std::string_view::npos ? std::string_view::npos
                                             : close - 1));
      in_section = !section_seen && EqualsIgnoringAsciiCase(name, section);
      section_seen = section_seen || in_section;
      continue;
    }
    if (!in_section)
      continue;
    // The value starts after the first "=", so "a=b=c" gives "b=c"; "a=" gives an empty string,
    // not nullopt.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      continue;  // a name without a value reads as absent
    std::string_view name = TrimBlanks(line.substr(0, equals));
    if (!EqualsIgnoringAsciiCase(name, key))
      continue;
    // Trimming comes before the quotes are removed, so blanks inside quotes stay: " x " in double
    // quotes keeps its blanks.
    return std::string(StripQuotes(TrimBlanks(line.substr(equals + 1))));
  }
  return std::nullopt;
}

}  // namespace settings
