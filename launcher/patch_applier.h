#ifndef LAUNCHER_PATCH_APPLIER_H_
#define LAUNCHER_PATCH_APPLIER_H_

#include <cstdint>
#include <string>

#include "launcher/exe_patch_callback.h"
#include "launcher/pack_version.h"

// The ".rz2" patch files: a 12-byte head ("ZBZR", the packed version, a
// reserved word) and one bzip2 stream of file records. MODI records change a
// file in place through a chunk list; ADDF records add or replace a file.
// All texts and paths are narrow texts in the system ANSI code page.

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

#endif  // LAUNCHER_PATCH_APPLIER_H_
