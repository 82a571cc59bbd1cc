#ifndef PLATFORM_SHELL_EXECUTE_H_
#define PLATFORM_SHELL_EXECUTE_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace platform {

// Starts `file` the way the "runas" verb does and, when it started, waits
// for it without a time limit. There is no elevation step on this platform:
// the program runs with the caller's rights and inherits its working
// directory. False when the program could not be started (missing, not
// executable, or a script whose interpreter is missing), with the system's
// reason in `error` when given.
bool ShellExecuteRunAsAndWait(const base::FilePath& file,
                              std::string* error = nullptr);

// Starts `file` with the arguments `args` the way the "runas" verb does and
// does not wait for it: a plain start with the caller's rights, in a
// session of its own so that it outlives the caller. False when the program
// could not be started.
bool ShellExecuteRunAs(const base::FilePath& file,
                       const std::vector<std::string>& args);

// Opens a web address the way the "open" verb does: with the desktop's
// default handler (the user's browser, through GIO). Only http and https
// addresses are opened; false for any other and when no handler started.
bool ShellExecuteOpenUrl(const std::string& url);

}  // namespace platform

#endif  // PLATFORM_SHELL_EXECUTE_H_
