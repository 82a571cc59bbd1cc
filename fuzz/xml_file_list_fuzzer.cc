// The download worker's inflated XML file list, and the list name that the
// server list hands over.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetra/src/version_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fetra::ReadXmlFileList(text, "fuzz");
  fetra::CleanListName(text);
  return 0;
}
