#ifndef INSTALLER_BOOTSTRAP_PAYLOAD_RESOURCES_H_
#define INSTALLER_BOOTSTRAP_PAYLOAD_RESOURCES_H_

#include "installer/bootstrap/bootstrap_result.h"
#include "installer/bootstrap/wide_text.h"
#include "platform/resource.h"

namespace installer {

// Writes `size` bytes to a new file at `path` (replacing one there), from
// the mapped resource in one go.
bool WriteNewFile(const PathText& path, const void* data, size_t size);

// What the resource enumeration fills in: the work folder to write into and
// the paths of the archive and of the setup cabinet written so far.
struct ExtractionRecord {
  PathText work_dir;
  PathText archive_path;
  PathText setup_path;
};

// Writes the program archive (resources of type "B7") and the setup
// cabinet (type "BL") of `module` into `work_dir`, expands "setup.exe" from
// the cabinet and deletes the cabinet. On success `archive_path` and
// `setup_path` name the archive and "setup.exe".
Result ExtractPayloadResources(platform::ResourceModule module,
                               const PathText& work_dir,
                               PathText* archive_path,
                               PathText* setup_path);

// The enumeration callback: writes the resource `name` of `type` under its
// name into the work folder of the record (`param`), and records it as the
// archive (name prefix "corvell-qv") or the setup cabinet (prefix
// "setup"), prefixes in any letter case. False stops the enumeration: no
// record, no such resource, an empty one, a name that is no plain file
// name or does not fit, a write failure, or neither prefix.
bool WritePayloadResource(platform::ResourceModule module,
                          const platform::ResourceId& type,
                          const platform::ResourceId& name,
                          intptr_t param);

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_PAYLOAD_RESOURCES_H_
