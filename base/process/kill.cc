/*
 * Maps how a child ended, as an exit code or a signal, to a TerminationStatus. ExitCodeForSignal
 * turns a signal into an exit code, GetTerminationStatusForExitCode classifies any exit code, and
 * GetTerminationStatus checks a Process without blocking and then classifies its code.
 */
#include "base/process/kill.h"

#include <signal.h>

namespace base {

TerminationStatus GetTerminationStatusForExitCode(int exit_code) {
  // The checks never overlap: 0 and 259 are not in kKilledExitCodes. So 7 falls through to
  // crashed, and 1 reads as killed.
  if (exit_code == 0)
    return TERMINATION_STATUS_NORMAL_TERMINATION;
  if (exit_code == kStillActiveExitCode)
    return TERMINATION_STATUS_ABNORMAL_TERMINATION;
  for (int killed : kKilledExitCodes) {
    if (exit_code == killed)
      return TERMINATION_STATUS_PROCESS_WAS_KILLED;
  }
  return TERMINATION_STATUS_PROCESS_CRASHED;
}

int ExitCodeForSignal(int signal, std::optional<int> requested) {
  // Terminate ends a child with SIGKILL, so a requested code is only used for that signal; with
  // SIGTERM and 7 the result is still 1.
  if (signal == SIGKILL && requested)
    return *requested;
  switch (signal) {
    case SIGKILL:
    case SIGTERM:
      return 1;
    case SIGINT:
      return static_cast<int>(0xC000013A);
    default:
      // For example, SIGHUP (1) gives 129, which no check above matches, so it reads as crashed.
      return 128 + signal;
  }
}

TerminationStatus GetTerminationStatus(const Process& process, int* exit_code) {
  int code = 0;
  // A zero timeout only looks and never blocks.
  if (!process.WaitForExitWithTimeout(TimeDelta(), &code)) {
    if (exit_code)
      *exit_code = kWaitTimeoutExitCode;
    return TERMINATION_STATUS_STILL_RUNNING;
  }
  if (exit_code)
    *exit_code = code;
  return GetTerminationStatusForExitCode(code);
}

}  // namespace base
