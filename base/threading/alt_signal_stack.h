#ifndef BASE_THREADING_ALT_SIGNAL_STACK_H_
#define BASE_THREADING_ALT_SIGNAL_STACK_H_

#include <stddef.h>

namespace base {

// Gives the calling thread an alternate signal stack for its lifetime, so a
// crash handler installed with SA_ONSTACK still runs when the thread dies of
// a stack overflow. Signal stacks are per thread: every thread the programs
// create makes one of these first thing, and the thread that starts the
// crash reporter has its own. A thread that already has an alternate stack
// keeps it and this does nothing.
class ScopedAltSignalStack {
 public:
  ScopedAltSignalStack();
  ~ScopedAltSignalStack();
  ScopedAltSignalStack(const ScopedAltSignalStack&) = delete;
  ScopedAltSignalStack& operator=(const ScopedAltSignalStack&) = delete;

  // The usable size of the stack.
  static constexpr size_t kSize = 256 * 1024;

 private:
  void* mapping_ = nullptr;  // Owned: a guard page, then the stack.
  size_t mapping_size_ = 0;
};

}  // namespace base

#endif  // BASE_THREADING_ALT_SIGNAL_STACK_H_
