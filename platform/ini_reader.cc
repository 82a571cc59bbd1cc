/*
 * Adapts the UTF-8 INI parser in settings to UTF-16 calls in the style of the system's profile
 * reader. A lookup reads the whole file as UTF-8 text and asks settings::FindIniValue for the
 * value. CopyCut then copies either that value or the trimmed default into the caller's buffer.
 * The string form wraps the buffer form.
 */
#include "platform/ini_reader.h"

#include <algorithm>

#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"
#include "settings/ini_text.h"

namespace platform {

namespace {

// INI files worth reading are small; a larger file is treated as unreadable.
constexpr size_t kMaxIniFileSize = 16 * 1024 * 1024;

// Copies at most size - 1 units and then writes a NUL; size 5 on "0123456789" writes "0123" plus
// NUL and returns 4. A null buffer or a size of 0 writes nothing.
uint32_t CopyCut(std::u16string_view text, char16_t* buffer, uint32_t size) {
  if (!buffer || size == 0)
    return 0;
  size_t count = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<uint32_t>(count);
}

// The file's text as UTF-8.
std::string ReadIniFile(const base::FilePath& file) {
  std::string bytes;
  // A missing or unreadable file, or one over 16 MiB, gives empty text, which holds no keys, so
  // the default is used.
  if (!base::ReadFileToStringWithMaxSize(file, &bytes, kMaxIniFileSize))
    return std::string();
  return settings::DecodeIniText(bytes);
}

}  // namespace

std::u16string DecodeIniText(std::string_view bytes) {
  return base::UTF8ToUTF16(settings::DecodeIniText(bytes));
}

std::optional<std::u16string> FindIniValue(std::u16string_view text,
                                           std::u16string_view app,
                                           std::u16string_view key) {
  std::optional<std::string> value = settings::FindIniValue(
      base::UTF16ToUTF8(text), base::UTF16ToUTF8(app), base::UTF16ToUTF8(key));
  if (!value)
    return std::nullopt;
  return base::UTF8ToUTF16(*value);
}

uint32_t GetPrivateProfileString(std::u16string_view app,
                                 std::u16string_view key,
                                 std::u16string_view default_value,
                                 char16_t* buffer,
                                 uint32_t size,
                                 const base::FilePath& file) {
  std::optional<std::string> value = settings::FindIniValue(
      ReadIniFile(file), base::UTF16ToUTF8(app), base::UTF16ToUTF8(key));
  if (value)
    return CopyCut(base::UTF8ToUTF16(*value), buffer, size);
  // Only blanks are stripped from the end of the default, and tabs stay: "  default  " becomes "
  // default".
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
  // The buffer form writes at most size units including the NUL, so size units are enough; resize
  // then drops the NUL and the unused tail.
  std::u16string buffer(size, u'\0');
  uint32_t count = GetPrivateProfileString(app, key, default_value,
                                           buffer.data(), size, file);
  buffer.resize(count);
  return buffer;
}

}  // namespace platform
