// The pieces of the patch applier that its own files and its tests share;
// the launcher uses launcher/patch_applier.h.

#ifndef LAUNCHER_PATCH_APPLIER_INTERNAL_H_
#define LAUNCHER_PATCH_APPLIER_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "launcher/patch_applier.h"

// The head word and the record tags of a ".rz2" file.
inline constexpr uint32_t kPatchMagic = 0x525A425A;     // "ZBZR"
inline constexpr uint32_t kSectionModify = 0x4D4F4449;  // "IDOM"
inline constexpr uint32_t kSectionAdd = 0x41444446;     // "FDDA"

// One record as it lies in memory: the 12-byte head, the name, the data
// length and the data (see BzUpdateHelper).
struct UpdateSec;

// Applies one record; `file_name` names the patch file in messages.
bool ApplySection(const std::string& file_name,
                  const std::string& root,
                  const UpdateSec* record,
                  size_t record_size);

// Writes a chunk list (u32 gap, u32 len, len bytes; gaps count from the end
// of the previous chunk) into `file`. The list must have been validated.
// False when a write fails.
bool ApplyChunks(FILE* file, const uint8_t* chunks, uint32_t length);

// Cuts `file` to `length` when it is longer; never makes it longer.
bool SetFileLength(FILE* file, int64_t length);

// Cuts `file` at its current position.
bool TruncateFile(FILE* file);

#endif  // LAUNCHER_PATCH_APPLIER_INTERNAL_H_
