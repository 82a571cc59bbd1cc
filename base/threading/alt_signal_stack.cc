/*
 * Maps memory with a leading guard page and installs it as the calling thread's alternate signal
 * stack. The destructor disables that stack and unmaps the memory. When the thread already has a
 * stack, or the mapping or installation fails, mapping_ stays null and the destructor does
 * nothing.
 */
#include "base/threading/alt_signal_stack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace base {

ScopedAltSignalStack::ScopedAltSignalStack() {
  stack_t current = {};
  // Passing null only reads the current setting; an enabled stack is kept as it is.
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
    return;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // At least SIGSTKSZ, so the size is kSize (256 KiB) unless the platform minimum is larger.
  const size_t size = kSize < static_cast<size_t>(SIGSTKSZ)
                          ? static_cast<size_t>(SIGSTKSZ)
                          : kSize;
  // One inaccessible page below the stack: a handler that overruns it
  // faults instead of writing over whatever lies below.
  void* mapping = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED)
    return;
  mprotect(mapping, page, PROT_NONE);
  stack_t stack = {};
  stack.ss_sp = static_cast<char*>(mapping) + page;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(mapping, size + page);
    return;
  }
  mapping_ = mapping;
  mapping_size_ = size + page;
}

ScopedAltSignalStack::~ScopedAltSignalStack() {
  if (!mapping_)
    return;
  stack_t disable = {};
  disable.ss_flags = SS_DISABLE;
  // Disabling the stack before unmapping keeps the kernel from delivering a signal onto freed
  // memory.
  sigaltstack(&disable, nullptr);
  munmap(mapping_, mapping_size_);
}

}  // namespace base
