/*
 * Finds the program to run and starts it with posix_spawn. The child gets its argv, the caller's
 * environment, default signal handling, optional stdout and stderr redirection, an optional
 * working directory and only descriptors 0 to 2. The child pid is then wrapped in a pidfd-backed
 * Process, and the call can wait for it. FindProgramForLaunch settles the path first, and a failed
 * search, spawn or handle all give an invalid Process.
 */
#include "base/process/launch.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/posix/eintr_wrapper.h"

extern char** environ;

namespace base {

namespace {

bool IsRunnableFile(const FilePath& path) {
  // access() with X_OK also succeeds on searchable directories, so directories are ruled out
  // separately.
  return access(path.value().c_str(), X_OK) == 0 && !DirectoryExists(path);
}

}  // namespace

FilePath FindProgramForLaunch(const FilePath& program, bool search_path) {
  if (program.empty())
    return FilePath();
  // Any slash makes the name a path, relative or absolute. It is returned without checking, and a
  // missing file then shows up as a posix_spawn error.
  if (program.value().find('/') != std::string::npos)
    return program;
  if (search_path) {
    const char* path = getenv("PATH");
    // When PATH is unset, this fixed list is searched instead.
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
      // The entries are walked left to right. For "a::b" the candidates are a/prog, ./prog and
      // b/prog, and the first runnable one wins.
      const size_t colon = dirs.find(':');
      std::string_view dir = dirs.substr(0, colon);
      // An empty entry stands for the current directory.
      FilePath candidate = FilePath(dir.empty() ? "." : std::string(dir))
                               .Append(program.value());
      if (IsRunnableFile(candidate))
        return candidate;
      // After the last entry there is no colon left, so the search ends empty without trying the
      // executable's directory.
      if (colon == std::string_view::npos)
        return FilePath();
      dirs.remove_prefix(colon + 1);
    }
  }
  // Without search_path, a bare name is tried beside the running executable first and then in the
  // current directory.
  FilePath exe_dir;
  if (PathService::Get(DIR_EXE, &exe_dir)) {
    FilePath candidate = exe_dir.Append(program.value());
    if (IsRunnableFile(candidate))
      return candidate;
  }
  FilePath current_dir;
  if (GetCurrentDirectory(&current_dir)) {
    FilePath candidate = current_dir.Append(program.value());
    if (IsRunnableFile(candidate))
      return candidate;
  }
  return FilePath();
}

Process LaunchProcess(const CommandLine& cmdline,
                      const LaunchOptions& options) {
  const FilePath program =
      FindProgramForLaunch(cmdline.GetProgram(), options.search_path);
  if (program.empty()) {
    LOG(ERROR) << "No program to start for \"" << cmdline.GetProgram().value()
               << "\"";
    return Process();
  }

  // argv needs mutable char pointers. They point into this local copy, which must stay alive and
  // unchanged until posix_spawn returns.
  std::vector<std::string> args = cmdline.argv();
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args)
    argv.push_back(arg.data());
  // posix_spawn expects the argument array to end with a null pointer.
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirections come first: the descriptors given are closed below.
  if (options.stdout_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.stdout_fd,
                                     STDOUT_FILENO);
  if (options.stderr_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.stderr_fd,
                                     STDERR_FILENO);
  // Only the standard streams are passed on.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // File actions run in the child before the exec, so a relative program path is resolved from
  // this directory.
  if (!options.current_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(
        &actions, options.current_directory.value().c_str());
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and no blocked signals.
  sigset_t all_signals, no_signals;
  sigfillset(&all_signals);
  sigemptyset(&no_signals);
  // Both settings only take effect with the matching flags set below.
  posix_spawnattr_setsigdefault(&attr, &all_signals);
  posix_spawnattr_setsigmask(&attr, &no_signals);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int rv = posix_spawn(&pid, program.value().c_str(), &actions, &attr,
                             argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno, so rv is formatted directly.
  if (rv != 0) {
    LOG(ERROR) << "posix_spawn " << program.value() << ": " << strerror(rv);
    return Process();
  }

  // AdoptChild opens the pidfd, which can fail, for example when the caller has no free
  // descriptors.
  Process process = Process::AdoptChild(pid);
  if (!process.IsValid()) {
    PLOG(ERROR) << "pidfd_open";
    // Without a handle nobody could end or reap the child, and the caller
    // takes the start as failed: do not leave it running.
    kill(pid, SIGKILL);
    // The child is reaped here, since no Process will ever do it.
    HANDLE_EINTR(waitpid(pid, nullptr, 0));
    return process;
  }
  // The returned Process already holds the exit code, so a later zero-timeout wait succeeds.
  if (options.wait)
    process.WaitForExit(nullptr);
  return process;
}

}  // namespace base
