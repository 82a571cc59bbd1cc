#ifndef LAUNCHER_PATCH_APPLIER_H_
#define LAUNCHER_PATCH_APPLIER_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "launcher/exe_patch_callback.h"

// The ".rz2" patch files: a 12-byte head ("ZBZR", the packed version, a
// reserved word) and one bzip2 stream of file records. MODI records change a
// file in place through a chunk list; ADDF records add or replace a file.
// All texts and paths are narrow texts in the system ANSI code page.

inline constexpr uint32_t kPatchMagic = 0x525A425A;     // "ZBZR"
inline constexpr uint32_t kSectionModify = 0x4D4F4449;  // "IDOM"
inline constexpr uint32_t kSectionAdd = 0x41444446;     // "FDDA"

// Applies download_dir + "/" + file_name to the files under `root` (the game
// root with a trailing separator; a record's target is root + its name).
// Returns true only when the whole file was applied. Records applied before
// a failure stay applied. `callback` may be null; it becomes the process-wide
// message sink and stays set afterwards, so only one call runs at a time.
bool ApplyPatchFile(const std::string& file_name,
                    uint32_t expected_version,
                    const std::string& download_dir,
                    const std::string& root,
                    ExePatchCallbackInterface* callback);

// "2.3.45" -> 0x0203002D; fewer than three numbers -> 0x01000000.
uint32_t PackVersion(const std::string& version);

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

// Log routines: printf-style narrow text to standard output and, when the
// sink is set, to it at level 0 (info) or 2 (error). PatchNotify only calls
// the sink.
void PatchLogInfo(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
void PatchLogError(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
void PatchNotify(int level, const std::u16string& text);

#endif  // LAUNCHER_PATCH_APPLIER_H_
