#ifndef BASE_RAND_UTIL_H_
#define BASE_RAND_UTIL_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace base {

// All from the kernel's cryptographic source (getrandom).
uint64_t RandUint64();
// Uniform in [min, max] (inclusive).
int RandInt(int min, int max);
// Uniform in [0, range).
uint64_t RandGenerator(uint64_t range);
// Uniform in [0, 1).
double RandDouble();
void RandBytes(void* output, size_t output_length);
std::string RandBytesAsString(size_t length);

}  // namespace base

#endif  // BASE_RAND_UTIL_H_
