#ifndef SETTINGS_INI_TEXT_H_
#define SETTINGS_INI_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The text of an INI file's bytes, as UTF-8: a file that starts with the
// UTF-16LE or UTF-16BE byte-order mark is UTF-16 of that byte order (an
// unpaired surrogate becomes U+FFFD); any other file is UTF-8, its
// byte-order mark skipped and its bytes kept as they are.
std::string DecodeIniText(std::string_view bytes);

// The value of `key` in section `section` of the INI text `text`, or nullopt
// when the section or the key is absent. Section and key names match in any
// ASCII letter case and are trimmed of blanks and tabs; lines end at CR or
// LF; a line starting with ";" is a comment. The value is trimmed and one
// pair of matching single or double quotes around it is removed. Only the
// first section of the name counts, and in it the first line of the key.
std::optional<std::string> FindIniValue(std::string_view text,
                                        std::string_view section,
                                        std::string_view key);

}  // namespace settings

#endif  // SETTINGS_INI_TEXT_H_
