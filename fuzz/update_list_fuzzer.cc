// The launcher's remote update list: the counting lines and the comparison
// of each token with an installed version.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/version.h"
#include "launcher/update_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const base::Version installed("1.0.1");
  for (const std::string& token : ParseUpdateList(
           std::string_view(reinterpret_cast<const char*>(data), size))) {
    IsNewerListVersion(installed, token);
  }
  return 0;
}
