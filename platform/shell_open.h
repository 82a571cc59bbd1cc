#ifndef PLATFORM_SHELL_OPEN_H_
#define PLATFORM_SHELL_OPEN_H_

#include <string_view>

namespace platform {

// Opens a web address (UTF-8) with the desktop's default handler for its
// scheme, the way the shell's "open" verb does, and does not wait for it.
// Only "http" and "https" addresses are opened; anything else is refused.
// False when the address was refused or no handler could be started.
bool ShellOpenWebAddress(std::string_view address);

}  // namespace platform

#endif  // PLATFORM_SHELL_OPEN_H_
