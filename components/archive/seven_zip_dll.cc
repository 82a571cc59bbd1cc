// Entry point of "7za.dll": the object factory.

#include <string.h>

#include "components/archive/engine/seven_zip_extractor.h"
#include "components/archive/seven_zip_interface.h"

// Clears *object first, so each failure after the null check leaves it null; the cast to
// IExtractor* before void* hands out the base pointer the caller casts back to and later passes to
// Release.
extern "C" __attribute__((visibility("default"))) sevenzip::Result
CreateObject(const char* class_name, uint32_t version, void** object) {
  if (!object)
    return sevenzip::kBadArgument;
  *object = nullptr;
  if (!class_name || strcmp(class_name, sevenzip::kExtractorClass7z) != 0 ||
      version != sevenzip::kInterfaceVersion) {
    return sevenzip::kBadArgument;
  }
  *object = static_cast<sevenzip::IExtractor*>(new sevenzip::SevenZipExtractor);
  return sevenzip::kOk;
}
