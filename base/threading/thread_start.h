#ifndef BASE_THREADING_THREAD_START_H_
#define BASE_THREADING_THREAD_START_H_

#include <functional>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/threading/alt_signal_stack.h"

namespace base {

// Starts a plain thread running `function(args...)` the way every thread of
// the programs starts: it first gives itself an alternate signal stack, so
// a crash on it, a stack overflow included, is reported. (base::Thread sets
// the same stack up in its own thread main.)
template <typename Function, typename... Args>
std::thread StartThread(Function&& function, Args&&... args) {
  return std::thread(
      [](std::decay_t<Function> f, std::decay_t<Args>... a) {
        ScopedAltSignalStack signal_stack;
        std::invoke(std::move(f), std::move(a)...);
      },
      std::forward<Function>(function), std::forward<Args>(args)...);
}

}  // namespace base

#endif  // BASE_THREADING_THREAD_START_H_
