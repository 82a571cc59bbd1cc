// HANDLE_EINTR(call) makes a system call again for as long as it fails with
// EINTR (a signal came before it could do anything), and gives its result.
// For calls that report failure with -1.

#ifndef BASE_POSIX_EINTR_WRAPPER_H_
#define BASE_POSIX_EINTR_WRAPPER_H_

#include <errno.h>

#define HANDLE_EINTR(x)                                     \
  ([&] {                                                    \
    decltype(x) eintr_wrapper_result;                       \
    do {                                                    \
      eintr_wrapper_result = (x);                           \
    } while (eintr_wrapper_result == -1 && errno == EINTR); \
    return eintr_wrapper_result;                            \
  }())

#endif  // BASE_POSIX_EINTR_WRAPPER_H_
