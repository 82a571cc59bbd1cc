#ifndef TOOLS_RESOURCE_COMPILER_RESOURCE_MANIFEST_H_
#define TOOLS_RESOURCE_COMPILER_RESOURCE_MANIFEST_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/resource.h"

namespace resource_compiler {

// One resource as it goes into a table.
struct Resource {
  platform::ResourceId type;
  platform::ResourceId name;
  uint16_t language = platform::kDefaultResourceLanguage;
  std::string bytes;
};

// Reads the manifest at `path` (format in platform/resource.h) and the files
// it names into `resources`; `inputs` gets every file read, the manifest
// first. False with a message "file:line: what" in `error` on any fault.
bool ReadManifest(const std::string& path,
                  std::vector<Resource>* resources,
                  std::vector<std::string>* inputs,
                  std::string* error);

// Parses a type or name field: "#23", "23" and the RT_ names are numbers,
// anything else a text (upper-cased, as the system's resource compiler
// stores it). False for an empty field or a number above 65535.
bool ParseResourceIdField(const std::string& field,
                          bool is_type,
                          platform::ResourceId* id);

}  // namespace resource_compiler

#endif  // TOOLS_RESOURCE_COMPILER_RESOURCE_MANIFEST_H_
