// Running the current thread's message loop in tests until something holds.
// Header only: every test target that links base can use it.

#ifndef TESTS_SUPPORT_RUN_LOOP_UNTIL_H_
#define TESTS_SUPPORT_RUN_LOOP_UNTIL_H_

#include <functional>

#include "base/location.h"
#include "base/run_loop.h"
#include "base/thread_task_runner_handle.h"
#include "base/time/time.h"

namespace suite_test {

// Runs the loop until `done` holds or `timeout` passes, looking at `done`
// every `poll`; `between` (when given) runs after each round, e.g. a window
// tick. Returns whether `done` held.
inline bool RunLoopUntil(
    const std::function<bool()>& done,
    base::TimeDelta timeout,
    base::TimeDelta poll = base::TimeDelta::FromMilliseconds(5),
    const std::function<void()>& between = nullptr) {
  const base::TimeTicks deadline = base::TimeTicks::Now() + timeout;
  while (!done()) {
    if (base::TimeTicks::Now() > deadline)
      return false;
    base::RunLoop run_loop;
    base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
        FROM_HERE, run_loop.QuitClosure(), poll);
    run_loop.Run();
    if (between)
      between();
  }
  return true;
}

// Runs the loop for `time`, for checks that nothing more happens.
inline void RunLoopFor(base::TimeDelta time) {
  base::RunLoop run_loop;
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE, run_loop.QuitClosure(), time);
  run_loop.Run();
}

}  // namespace suite_test

#endif  // TESTS_SUPPORT_RUN_LOOP_UNTIL_H_
