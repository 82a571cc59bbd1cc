#ifndef PLATFORM_CODE_PAGE_H_
#define PLATFORM_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace platform {

// The system "ANSI" code page: the codeset of the process locale. On this
// platform that is UTF-8, answered as 65001 like the matching Windows code
// page; other codesets answer 0.
unsigned GetACP();

// Converts narrow text in the ANSI code page to UTF-16 and back. Bytes that
// do not convert become U+FFFD (to UTF-16) or '?' (to narrow).
std::u16string AnsiToUTF16(std::string_view text);
std::string UTF16ToAnsi(std::u16string_view text);

}  // namespace platform

#endif  // PLATFORM_CODE_PAGE_H_
