// How a child process ended, and the exit codes that stand for it.

#ifndef BASE_PROCESS_KILL_H_
#define BASE_PROCESS_KILL_H_

#include <optional>

#include "base/process/process.h"

namespace base {

enum TerminationStatus {
  TERMINATION_STATUS_NORMAL_TERMINATION = 0,
  TERMINATION_STATUS_ABNORMAL_TERMINATION = 1,
  TERMINATION_STATUS_PROCESS_WAS_KILLED = 2,
  TERMINATION_STATUS_PROCESS_CRASHED = 3,
  TERMINATION_STATUS_STILL_RUNNING = 4,
  TERMINATION_STATUS_LAUNCH_FAILED = 5,
};

// The exit code a process reads as while it runs.
inline constexpr int kStillActiveExitCode = 259;
// The exit code reported for a process that is still running when asked.
inline constexpr int kWaitTimeoutExitCode = 258;
// Exit codes that mean the process was killed.
inline constexpr int kKilledExitCodes[] = {
    1, 0x40010004, static_cast<int>(0xC000013A), static_cast<int>(0xC0000354)};

// Maps an exit code of an ended process to its status: 0 normal, the
// still-active code abnormal, the killed codes killed, anything else crashed.
TerminationStatus GetTerminationStatusForExitCode(int exit_code);

// The exit code reported for a child ended by `signal`: `requested` when the
// child was ended by Terminate() with that code (SIGKILL), 1 for SIGKILL and
// SIGTERM, 0xC000013A for SIGINT, 128 + signal otherwise.
int ExitCodeForSignal(int signal, std::optional<int> requested);

// Looks at `process` without waiting: STILL_RUNNING with exit code 258 while
// it runs, else the status of its exit code.
TerminationStatus GetTerminationStatus(const Process& process, int* exit_code);

}  // namespace base

#endif  // BASE_PROCESS_KILL_H_
