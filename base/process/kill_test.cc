/*
 * Checks the exit code table entry by entry, and checks that the codes ExitCodeForSignal makes for
 * common signals land in the killed or crashed status.
 */
#include "base/process/kill.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace base {
namespace {

// Each row pairs an exit code with the status it must give. Besides the named constants, the table
// covers codes that must fall through to crashed: 2, 3, -1 and 258, the wait-timeout code, which
// is not in the killed list.
TEST(TerminationStatusTest, ExitCodeTable) {
  const struct {
    int exit_code;
    TerminationStatus status;
  } kCases[] = {
      {0, TERMINATION_STATUS_NORMAL_TERMINATION},
      {259, TERMINATION_STATUS_ABNORMAL_TERMINATION},
      {1, TERMINATION_STATUS_PROCESS_WAS_KILLED},
      {0x40010004, TERMINATION_STATUS_PROCESS_WAS_KILLED},
      {static_cast<int>(0xC000013A), TERMINATION_STATUS_PROCESS_WAS_KILLED},
      {static_cast<int>(0xC0000354), TERMINATION_STATUS_PROCESS_WAS_KILLED},
      {static_cast<int>(0xC0000005), TERMINATION_STATUS_PROCESS_CRASHED},
      {2, TERMINATION_STATUS_PROCESS_CRASHED},
      {3, TERMINATION_STATUS_PROCESS_CRASHED},
      {258, TERMINATION_STATUS_PROCESS_CRASHED},
      {-1, TERMINATION_STATUS_PROCESS_CRASHED},
  };
  for (const auto& c : kCases) {
    // Streaming the code names the failing row, because the loop would otherwise hide which case
    // broke.
    EXPECT_EQ(c.status, GetTerminationStatusForExitCode(c.exit_code))
        << c.exit_code;
  }
}

// The first three checks pin down that a requested code is used only for SIGKILL, including a
// requested 0.
TEST(TerminationStatusTest, SignalsMapToKilledOrCrashed) {
  EXPECT_EQ(7, ExitCodeForSignal(SIGKILL, 7));
  EXPECT_EQ(0, ExitCodeForSignal(SIGKILL, 0));
  // A requested code only stands for the termination's own signal.
  EXPECT_EQ(1, ExitCodeForSignal(SIGTERM, 7));
  const int killed[] = {SIGKILL, SIGTERM, SIGINT};
  for (int sig : killed) {
    // Each signal is passed through both functions, so the check covers the pair: SIGKILL and
    // SIGTERM give 1, and SIGINT gives the SIGINT code, all in the killed list.
    EXPECT_EQ(TERMINATION_STATUS_PROCESS_WAS_KILLED,
              GetTerminationStatusForExitCode(ExitCodeForSignal(sig, {})))
        << sig;
  }
  const int crashed[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGHUP};
  for (int sig : crashed) {
    // 128 plus any of these signal numbers is not a killed code, so each reads as crashed.
    EXPECT_EQ(TERMINATION_STATUS_PROCESS_CRASHED,
              GetTerminationStatusForExitCode(ExitCodeForSignal(sig, {})))
        << sig;
  }
}

}  // namespace
}  // namespace base
