#ifndef TOOLS_RESOURCE_COMPILER_RESOURCE_TABLE_WRITER_H_
#define TOOLS_RESOURCE_COMPILER_RESOURCE_TABLE_WRITER_H_

#include <string>
#include <vector>

#include "tools/resource_compiler/resource_manifest.h"

namespace resource_compiler {

// The table bytes for `resources` (layout in
// platform/resource_table_format.h), sorted in enumeration order: types,
// then names, then languages; texts before numbers. False with a message
// when two resources share type, name and language or one is too large.
bool WriteResourceTable(std::vector<Resource> resources,
                        std::string* table,
                        std::string* error);

// Appends `table` to the file `path` with its trailer, after cutting off a
// table attached earlier. False with a message on an IO failure.
bool AttachResourceTable(const std::string& path,
                         const std::string& table,
                         std::string* error);

}  // namespace resource_compiler

#endif  // TOOLS_RESOURCE_COMPILER_RESOURCE_TABLE_WRITER_H_
