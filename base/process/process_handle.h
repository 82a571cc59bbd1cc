// Process ids of this platform.

#ifndef BASE_PROCESS_PROCESS_HANDLE_H_
#define BASE_PROCESS_PROCESS_HANDLE_H_

#include <sys/types.h>

namespace base {

using ProcessId = pid_t;
inline constexpr ProcessId kNullProcessId = 0;

// The id of the calling process.
ProcessId GetCurrentProcId();

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_HANDLE_H_
