// Test-only messages of the echo worker (tests/ipc/echo_worker_main.cc).

#ifndef TESTS_IPC_ECHO_PROTOCOL_H_
#define TESTS_IPC_ECHO_PROTOCOL_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace ipc_test {

// launcher -> worker on kControlRoutingId, payload int32 routing id.
inline constexpr uint32_t kEchoStart = 0x7F000001;
// worker -> launcher on that routing id once the echo listener is there.
inline constexpr uint32_t kEchoStarted = 0x7F000002;
// Any message on a registered id comes back unchanged.
inline constexpr uint32_t kEchoPayload = 0x7F000003;

// Starts |program| with |args|; returns its pid or -1. stderr goes to
// |stderr_path| when given.
inline pid_t SpawnWorker(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& stderr_path = std::string()) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                       environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The exit code of |pid| once it has ended (-1 for a signal), or -2 while
// it still runs.
inline int PollExit(pid_t pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0)
    return -2;
  if (r != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

}  // namespace ipc_test

#endif  // TESTS_IPC_ECHO_PROTOCOL_H_
