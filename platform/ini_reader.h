#ifndef PLATFORM_INI_READER_H_
#define PLATFORM_INI_READER_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace platform {

// Reads one value of an INI file the way the system's profile reader does:
// section and key names match in any ASCII letter case, the value is
// trimmed of blanks and tabs, one pair of matching single or double quotes
// around it is removed, and an absent key gives `default_value` (its
// trailing blanks removed). The text is copied into `buffer` cut to
// `size` - 1 units and NUL-terminated; the result is the number of units
// copied (without the NUL). A `size` of 0 copies nothing and returns 0. A
// missing or unreadable file counts as a file without the key. The file may
// be UTF-16LE with a byte-order mark, or UTF-8 with or without one.
uint32_t GetPrivateProfileString(std::u16string_view app,
                                 std::u16string_view key,
                                 std::u16string_view default_value,
                                 char16_t* buffer,
                                 uint32_t size,
                                 const base::FilePath& file);

// Convenience form: the same rules with a buffer of `size` units; the
// result is the text that the buffer would hold.
std::u16string GetPrivateProfileString(std::u16string_view app,
                                       std::u16string_view key,
                                       std::u16string_view default_value,
                                       uint32_t size,
                                       const base::FilePath& file);

// The text of an INI file's bytes: UTF-16LE when it starts with the
// UTF-16LE byte-order mark, otherwise UTF-8 (a UTF-8 byte-order mark is
// skipped; invalid sequences become U+FFFD).
std::u16string DecodeIniText(std::string_view bytes);

// The value of `key` in section `app` of the INI text `text` (trimmed and
// unquoted), or nullopt when the section or key is absent. The first
// section of that name and the first key of that name in it count.
std::optional<std::u16string> FindIniValue(std::u16string_view text,
                                           std::u16string_view app,
                                           std::u16string_view key);

}  // namespace platform

#endif  // PLATFORM_INI_READER_H_
