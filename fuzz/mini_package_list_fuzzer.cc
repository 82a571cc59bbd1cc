// The download worker's mini-package list and its whole-number reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetra/src/version_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fetra::ReadMiniPackageList(text);
  fetra::ReadInt64OrZero(text.c_str());
  return 0;
}
