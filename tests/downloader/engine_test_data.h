// Bytes the download engine's tests serve, and the sums the lists give
// for them.

#ifndef TESTS_DOWNLOADER_ENGINE_TEST_DATA_H_
#define TESTS_DOWNLOADER_ENGINE_TEST_DATA_H_

#include <stddef.h>

#include <random>
#include <string>

#include "components/downloader/md5_hasher.h"

namespace suite_test {

// The lower-case hexadecimal MD5 sum of `data`.
inline std::string Md5(const std::string& data) {
  cv_paxkit::Md5Hasher hasher;
  hasher.Update(data.data(), data.size());
  return hasher.FinishHex();
}

// `size` bytes that differ by `seed` and are the same on every run.
inline std::string Bytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string data(size, '\0');
  for (auto& c : data)
    c = static_cast<char>(gen());
  return data;
}

}  // namespace suite_test

#endif  // TESTS_DOWNLOADER_ENGINE_TEST_DATA_H_
