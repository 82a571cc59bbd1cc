// Programs started by tests, all through base::LaunchProcess.

#ifndef TESTS_SUPPORT_PROGRAM_RUNNER_H_
#define TESTS_SUPPORT_PROGRAM_RUNNER_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/process/process.h"

namespace suite_test {

struct ProgramOptions {
  // The child's working directory; empty: the test's.
  std::filesystem::path working_dir;
  // Files that take the child's standard output and error (created or
  // truncated); empty: the test's own streams. The same path for both gives
  // one file with both streams.
  std::filesystem::path stdout_file;
  std::filesystem::path stderr_file;
  // Appends to the files instead of truncating them.
  bool append = false;
  // A descriptor for standard output instead of `stdout_file` (-1: none);
  // the caller keeps it.
  int stdout_fd = -1;
};

// A program running in the background, killed with the object if it is still
// running then. argv[0] is a path or a name looked up in PATH.
class ChildProgram {
 public:
  explicit ChildProgram(const std::vector<std::string>& argv,
                        const ProgramOptions& options = {});
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool started() const { return process_.IsValid(); }
  pid_t pid() const { return started() ? process_.Pid() : -1; }

  // Sends `signal` to the program while it runs.
  void Signal(int signal);
  // True once the program has ended (and its exit code is known).
  bool HasEnded();
  // The exit code as base::Process reports it (a signal gives 1 for SIGKILL
  // and SIGTERM, else 128 + the signal number); nullopt when the program did
  // not end within `limit`.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

 private:
  base::Process process_;
  std::optional<int> exit_code_;
};

// Runs `argv` and returns its exit code, or -1 when it could not run or did
// not end within `timeout_seconds`.
int RunProgram(const std::vector<std::string>& argv,
               int timeout_seconds = 60,
               const std::filesystem::path& working_dir = {});

}  // namespace suite_test

#endif  // TESTS_SUPPORT_PROGRAM_RUNNER_H_
