// The download worker's JSON file list: {"name": ["md5", size], ...}.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetra/src/version_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fetra::ReadJsonFileList(
      std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
