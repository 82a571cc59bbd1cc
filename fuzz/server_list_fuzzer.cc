// The download worker's server list (XML) as the list server sends it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetra/src/version_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string cdn_url;
  fetra::ReadServerList(std::string(reinterpret_cast<const char*>(data), size),
                        "fuzz", &cdn_url);
  return 0;
}
