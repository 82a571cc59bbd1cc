#ifndef BASE_RAND_UTIL_H_
#define BASE_RAND_UTIL_H_

namespace base {

// Uniform in [min, max] (inclusive), from the kernel's cryptographic source
// (getrandom).
int RandInt(int min, int max);

}  // namespace base

#endif  // BASE_RAND_UTIL_H_
