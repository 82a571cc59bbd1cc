#ifndef PLATFORM_RESOURCE_TABLE_READER_H_
#define PLATFORM_RESOURCE_TABLE_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/resource.h"

namespace platform {

// One resource of a module. Its bytes point into the module's mapping.
struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// Appends the entries of the table at `table` (`size` bytes) to `entries`.
// A table that is damaged anywhere adds nothing and gives false.
bool ParseResourceTable(const uint8_t* table,
                        size_t size,
                        std::vector<ResourceEntry>* entries);

// Appends the entries of every table that the file image `file` carries:
// the tables linked into it as ELF notes, then the attached one.
void ParseFileResourceTables(const uint8_t* file,
                             size_t size,
                             std::vector<ResourceEntry>* entries);

// Where the attached table of a file image lies; false when it has none.
bool FindAttachedTable(const uint8_t* file,
                       size_t size,
                       uint64_t* offset,
                       uint64_t* table_size);

}  // namespace platform

#endif  // PLATFORM_RESOURCE_TABLE_READER_H_
