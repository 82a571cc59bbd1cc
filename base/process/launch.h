// Starting child processes.

#ifndef BASE_PROCESS_LAUNCH_H_
#define BASE_PROCESS_LAUNCH_H_

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/process/process.h"

namespace base {

struct LaunchOptions {
  // Wait for the child to end before returning.
  bool wait = false;
  // Kept for callers written for systems with windows per process; no effect.
  bool start_hidden = false;
  // The child's working directory; empty: the caller's.
  FilePath current_directory;
  // Look a bare program name up in PATH instead of beside the executable.
  bool search_path = false;
  // Descriptors that become the child's standard output and error; -1: the
  // caller's. The caller keeps ownership of them.
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts the program of `cmdline` with its arguments. A program given by a
// bare file name is looked for in the directory of the running executable
// (base::DIR_EXE), then in the current directory, or with
// `options.search_path` in the folders of PATH; a path is used as it is. The
// child gets the caller's environment and standard streams (or the ones in
// `options`) and no other descriptors. Returns an invalid Process when the
// program can't be started.
Process LaunchProcess(const CommandLine& cmdline, const LaunchOptions& options);

// Where LaunchProcess finds a program (empty when it finds none).
FilePath FindProgramForLaunch(const FilePath& program,
                              bool search_path = false);

}  // namespace base

#endif  // BASE_PROCESS_LAUNCH_H_
