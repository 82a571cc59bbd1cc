#ifndef PLATFORM_SHELL_EXECUTE_H_
#define PLATFORM_SHELL_EXECUTE_H_

#include <string>

#include "base/files/file_path.h"

namespace platform {

// Starts `file` the way the "runas" verb does and, when it started, waits
// for it without a time limit. There is no elevation step on this platform:
// the program runs with the caller's rights and inherits its working
// directory. False when the program could not be started (missing or not
// executable).
bool ShellExecuteRunAsAndWait(const base::FilePath& file);

// Opens a web address the way the "open" verb does: with the desktop's
// default handler (the user's browser, through GIO). Only http and https
// addresses are opened; false for any other and when no handler started.
bool ShellExecuteOpenUrl(const std::string& url);

}  // namespace platform

#endif  // PLATFORM_SHELL_EXECUTE_H_
