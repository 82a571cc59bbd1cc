// The pieces of the patch applier that its own files and its tests share;
// the launcher uses launcher/patch_applier.h.

#ifndef LAUNCHER_PATCH_APPLIER_INTERNAL_H_
#define LAUNCHER_PATCH_APPLIER_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "launcher/patch_applier.h"
#include "launcher/rz2_format.h"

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
