#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/support/test_server.h"

extern char** environ;

namespace suite_test {

XvfbDisplay::~XvfbDisplay() {
  Stop();
}

bool XvfbDisplay::Start(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return false;
  std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd_text = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb",      "-displayfd", fd_text,
                                   "-screen",   "0",          screen,
                                   "-nolisten", "tcp",        "-noreset"};
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end stays open in the child (no close-on-exec there).
  posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  pid_ = pid;
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd = {fds[0], POLLIN, 0};
    if (poll(&pfd, 1, 200) <= 0)
      continue;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof(buffer));
    if (n <= 0)
      break;
    number.append(buffer, n);
    if (number.find('\n') != std::string::npos)
      break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
    number.pop_back();
  if (number.empty()) {
    Stop();
    return false;
  }
  display_ = ":" + number;
  return true;
}

void XvfbDisplay::Stop() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool XvfbDisplay::Screenshot(const std::filesystem::path& png) const {
  if (display_.empty())
    return false;
  std::filesystem::create_directories(png.parent_path());
  return RunProgram({"/usr/bin/import", "-display", display_, "-window", "root",
                     png.string()},
                    60) == 0;
}

std::filesystem::path ArtifactDir(const std::string& area) {
  std::filesystem::path dir =
      std::filesystem::path(SUITE_TEST_DIR) / "artifacts" / area;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace suite_test
