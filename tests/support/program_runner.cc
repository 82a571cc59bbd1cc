/*
 * Starts child programs through base::LaunchProcess, optionally redirecting their output, and
 * tracks their exit. ChildProgram opens the output files before the launch and closes its own
 * descriptors afterwards. It caches the exit code once WaitForExit sees it and terminates a
 * still-running process in its destructor; HasEnded and Signal go through that cache. RunProgram
 * is the blocking form with a timeout.
 */
#include "tests/support/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/process/launch.h"
#include "base/time/time.h"

namespace suite_test {

namespace {

int OpenOutput(const std::filesystem::path& path, bool append) {
  // -1 stands for "no file" and is handed to the launch options as the stream descriptor.
  if (path.empty())
    return -1;
  return open(path.c_str(),
              O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
              0600);
}

}  // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& argv,
                           const ProgramOptions& options) {
  if (argv.empty())
    return;
  base::LaunchOptions launch;
  launch.search_path = true;
  launch.current_directory = base::FilePath(options.working_dir.string());
  const int out_fd = OpenOutput(options.stdout_file, options.append);
  // When both paths are equal, one descriptor serves both streams. This avoids two independent
  // opens, each with its own offset, overwriting each other's output.
  const int err_fd = options.stderr_file == options.stdout_file
                         ? out_fd
                         : OpenOutput(options.stderr_file, options.append);
  launch.stdout_fd = options.stdout_fd >= 0 ? options.stdout_fd : out_fd;
  launch.stderr_fd = err_fd;
  // Arguments go in as they stand, in order (none is read as a switch).
  base::CommandLine cmdline{base::FilePath(argv[0])};
  for (size_t i = 1; i < argv.size(); ++i)
    cmdline.AppendArg(argv[i]);
  process_ = base::LaunchProcess(cmdline, launch);
  // The launched child holds its own copies, so the parent's are closed here. The second check
  // keeps a shared descriptor from being closed twice.
  if (out_fd >= 0)
    close(out_fd);
  if (err_fd >= 0 && err_fd != out_fd)
    close(err_fd);
}

ChildProgram::~ChildProgram() {
  if (started() && !HasEnded())
    process_.Terminate(1, /*wait=*/true);
}

void ChildProgram::Signal(int signal) {
  if (started() && !HasEnded())
    kill(process_.Pid(), signal);
}

bool ChildProgram::HasEnded() {
  return WaitForExit(std::chrono::milliseconds(0)).has_value();
}

std::optional<int> ChildProgram::WaitForExit(std::chrono::milliseconds limit) {
  // Once an exit code is cached it is returned without waiting again. A program that never started
  // gives nullopt.
  if (exit_code_ || !started())
    return exit_code_;
  int code = 0;
  if (process_.WaitForExitWithTimeout(
          base::TimeDelta::FromMilliseconds(limit.count()), &code)) {
    exit_code_ = code;
  }
  return exit_code_;
}

int RunProgram(const std::vector<std::string>& argv,
               int timeout_seconds,
               const std::filesystem::path& working_dir) {
  // Only the working directory is set, so the program writes to the test's own streams.
  ChildProgram program(argv, {.working_dir = working_dir});
  if (!program.started())
    return -1;
  return program.WaitForExit(std::chrono::seconds(timeout_seconds))
      .value_or(-1);
}

}  // namespace suite_test
