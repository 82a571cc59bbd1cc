/*
 * Produces uniform random integers from getrandom. RandBytes fills a buffer, RandUint64 draws 64
 * bits, RandGenerator reduces those to [0, range) by rejection, and RandInt shifts that result
 * into [min, max].
 */
#include "base/rand_util.h"
#include "base/posix/eintr_wrapper.h"

#include <errno.h>
#include <sys/random.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace base {

namespace {

void RandBytes(void* output, size_t output_length) {
  auto* out = static_cast<unsigned char*>(output);
  while (output_length > 0) {
    // getrandom may return fewer bytes than asked, so the loop advances by the count it got until
    // the buffer is full.
    ssize_t got = HANDLE_EINTR(getrandom(out, output_length, 0));
    if (got < 0) {
      abort();  // The kernel's source is gone; nothing safe to fall back to.
    }
    out += got;
    output_length -= static_cast<size_t>(got);
  }
}

uint64_t RandUint64() {
  uint64_t number;
  RandBytes(&number, sizeof(number));
  return number;
}

// A range of 0 gives 0.
uint64_t RandGenerator(uint64_t range) {
  if (range == 0)
    return 0;
  // Reject the top values that would bias the modulo.
  uint64_t max_acceptable_value =
      (std::numeric_limits<uint64_t>::max() / range) * range - 1;
  uint64_t value;
  do {
    value = RandUint64();
  } while (value > max_acceptable_value);
  return value % range;
}

}  // namespace

int RandInt(int min, int max) {
  // When min is greater than or equal to max, min is returned and no random bytes are drawn.
  if (min >= max)
    return min;
  // The difference is computed in 64 bits, so RandInt(INT_MIN, INT_MAX) gives a range of 2^32
  // instead of overflowing int.
  uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) -
                                         static_cast<int64_t>(min)) +
                   1;
  // The offset is below range, so min plus the offset stays within [min, max]. For example, (-2,
  // 2) gives a range of 5 and an offset of 0 to 4.
  return static_cast<int>(min + static_cast<int64_t>(RandGenerator(range)));
}

}  // namespace base
