/*
 * Start launches Xvfb with -displayfd 1, so the server picks a free display number and writes it
 * to its standard output, here a pipe; what is read up to the first newline within 20 s becomes
 * ":N". Stop sends SIGTERM, waits up to 10 s and clears display_, which XDisplay takes as not
 * running.
 */
#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/support/test_server.h"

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
  // The server writes its display number to standard output, the pipe.
  server_ = std::make_unique<ChildProgram>(
      std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                               screen, "-nolisten", "tcp", "-noreset"},
      ProgramOptions{.stderr_file = "/dev/null", .stdout_fd = fds[1]});
  // Closing the parent's write end lets read see end of file if Xvfb dies before writing.
  close(fds[1]);
  if (!server_->started()) {
    close(fds[0]);
    server_.reset();
    return false;
  }
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd = {fds[0], POLLIN, 0};
    // Short polls keep the 20 s deadline checked while nothing arrives.
    if (poll(&pfd, 1, 200) <= 0)
      continue;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof(buffer));
    // End of file or an error means the server ended without naming a display.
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
  if (!server_)
    return;
  server_->Signal(SIGTERM);
  server_->WaitForExit(std::chrono::seconds(10));
  server_.reset();
  display_.clear();
}

}  // namespace suite_test
