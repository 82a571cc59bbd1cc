#include "platform/ini_reader.h"

#include <algorithm>

#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"

namespace platform {

namespace {

// INI files worth reading are small; a larger file is treated as unreadable.
constexpr size_t kMaxIniFileSize = 16 * 1024 * 1024;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

char16_t FoldAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  }
  return true;
}

std::u16string_view StripQuotes(std::u16string_view value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

uint32_t CopyCut(std::u16string_view text, char16_t* buffer, uint32_t size) {
  if (!buffer || size == 0)
    return 0;
  size_t count = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<uint32_t>(count);
}

std::u16string ReadIniFile(const base::FilePath& file) {
  std::string bytes;
  if (!base::ReadFileToStringWithMaxSize(file, &bytes, kMaxIniFileSize))
    return std::u16string();
  return DecodeIniText(bytes);
}

}  // namespace

std::u16string DecodeIniText(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string text;
    text.reserve((bytes.size() - 2) / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(
          static_cast<unsigned char>(bytes[i]) |
          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB &&
      static_cast<unsigned char>(bytes[2]) == 0xBF) {
    bytes.remove_prefix(3);
  }
  std::u16string text;
  base::UTF8ToUTF16(bytes.data(), bytes.size(), &text);
  return text;
}

std::optional<std::u16string> FindIniValue(std::u16string_view text,
                                           std::u16string_view app,
                                           std::u16string_view key) {
  app = TrimBlanks(app);
  key = TrimBlanks(key);
  bool in_section = false;
  bool section_seen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string_view::npos)
      end = text.size();
    std::u16string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == u';')
      continue;
    if (line.front() == u'[') {
      if (in_section)
        return std::nullopt;  // only the first section of the name counts
      size_t close = line.find(u']');
      std::u16string_view name = TrimBlanks(line.substr(
          1, close == std::u16string_view::npos ? std::u16string_view::npos
                                                : close - 1));
      in_section = !section_seen && EqualsIgnoringAsciiCase(name, app);
      section_seen = section_seen || in_section;
      continue;
    }
    if (!in_section)
      continue;
    size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos)
      continue;  // a name without a value reads as absent
    std::u16string_view name = TrimBlanks(line.substr(0, equals));
    if (!EqualsIgnoringAsciiCase(name, key))
      continue;
    return std::u16string(StripQuotes(TrimBlanks(line.substr(equals + 1))));
  }
  return std::nullopt;
}

uint32_t GetPrivateProfileString(std::u16string_view app,
                                 std::u16string_view key,
                                 std::u16string_view default_value,
                                 char16_t* buffer,
                                 uint32_t size,
                                 const base::FilePath& file) {
  std::u16string text = ReadIniFile(file);
  std::optional<std::u16string> value = FindIniValue(text, app, key);
  if (value)
    return CopyCut(*value, buffer, size);
  while (!default_value.empty() && default_value.back() == u' ')
    default_value.remove_suffix(1);
  return CopyCut(default_value, buffer, size);
}

std::u16string GetPrivateProfileString(std::u16string_view app,
                                       std::u16string_view key,
                                       std::u16string_view default_value,
                                       uint32_t size,
                                       const base::FilePath& file) {
  if (size == 0)
    return std::u16string();
  std::u16string buffer(size, u'\0');
  uint32_t count = GetPrivateProfileString(app, key, default_value,
                                           buffer.data(), size, file);
  buffer.resize(count);
  return buffer;
}

}  // namespace platform
