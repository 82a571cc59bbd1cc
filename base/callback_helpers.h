/*
 * Offers a callable that swallows any arguments, and a move-only scope guard that runs its
 * OnceClosure when destroyed. Running and resetting, moving, and destruction all take the closure
 * out through Release, which leaves the runner empty.
 */
#ifndef BASE_CALLBACK_HELPERS_H_
#define BASE_CALLBACK_HELPERS_H_

#include <utility>

#include "base/callback.h"

namespace base {

// A callable that accepts any arguments and does nothing.
struct DoNothingCallable {
  template <typename... Args>
  void operator()(Args&&...) const {}
};
inline DoNothingCallable DoNothing() {
  return DoNothingCallable();
}

// Runs a closure when the scope ends unless released.
class ScopedClosureRunner {
 public:
  ScopedClosureRunner() = default;
  explicit ScopedClosureRunner(OnceClosure closure)
      : closure_(std::move(closure)) {}
  // Takes the closure via Release, so the moved-from runner's destructor runs nothing.
  ScopedClosureRunner(ScopedClosureRunner&& other)
      : closure_(other.Release()) {}
  ScopedClosureRunner& operator=(ScopedClosureRunner&& other) {
    // Any closure this runner already holds runs before it is overwritten, so it is not lost
    // silently.
    RunAndReset();
    closure_ = other.Release();
    return *this;
  }
  ScopedClosureRunner(const ScopedClosureRunner&) = delete;
  ScopedClosureRunner& operator=(const ScopedClosureRunner&) = delete;
  ~ScopedClosureRunner() { RunAndReset(); }

  void RunAndReset() {
    OnceClosure closure = Release();
    if (closure)
      closure();
  }
  // The previous closure is dropped without being run.
  void ReplaceClosure(OnceClosure closure) { closure_ = std::move(closure); }
  OnceClosure Release() {
    OnceClosure result = std::move(closure_);
    closure_ = nullptr;
    return result;
  }

 private:
  OnceClosure closure_;
};

}  // namespace base

#endif  // BASE_CALLBACK_HELPERS_H_
