#ifndef PLATFORM_KILL_PROCESS_H_
#define PLATFORM_KILL_PROCESS_H_

#include <string>

namespace platform {

// Kills every process (other than this one) whose executable file name is
// exactly `exe_name_utf8` (whole name, case-sensitive, no folder), in
// process-table order, and waits up to 1000 ms for each killed process to
// end. A process that cannot be killed is skipped; nothing is reported.
// The name is that of the executable file of the process image; when that
// cannot be read, the name the process was started under.
void KillProcessesByName(const std::string& exe_name_utf8);

}  // namespace platform

#endif  // PLATFORM_KILL_PROCESS_H_
