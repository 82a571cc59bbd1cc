#ifndef COMPONENTS_DOWNLOADER_SIZE_SUM_H_
#define COMPONENTS_DOWNLOADER_SIZE_SUM_H_

#include <cstdint>
#include <limits>

namespace cv_paxkit {

// `sum` + `size` for the byte totals of a request, where a size of -1 (not
// given) counts as 0. Sizes come from the request and may be as large as
// any byte count: the total stops at the largest one rather than wrapping.
inline int64_t AddSizes(int64_t sum, int64_t size) {
  int64_t out = 0;
  if (size <= 0)
    return sum;
  if (__builtin_add_overflow(sum, size, &out))
    return std::numeric_limits<int64_t>::max();
  return out;
}

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_SIZE_SUM_H_
