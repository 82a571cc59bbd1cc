/*
 * Polls a condition every 20 ms on the calling thread until it holds or a steady-clock deadline
 * passes.
 */
#include "tests/support/wait_until.h"

#include <thread>

namespace suite_test {

bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace suite_test
