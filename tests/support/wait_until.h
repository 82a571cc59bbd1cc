// Tests wait for the state they check, looking at it again every few
// milliseconds until it holds or a limit passes; never for a fixed time.

#ifndef TESTS_SUPPORT_WAIT_UNTIL_H_
#define TESTS_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <functional>

namespace suite_test {

// Whether `done` held within `limit` (it is looked at once more at the end).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit);

}  // namespace suite_test

#endif  // TESTS_SUPPORT_WAIT_UNTIL_H_
