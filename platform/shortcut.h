#ifndef PLATFORM_SHORTCUT_H_
#define PLATFORM_SHORTCUT_H_

#include "base/files/file_path.h"

namespace platform {

// Writes a desktop shortcut to `target` at `shortcut_file` (a freedesktop
// desktop entry, e.g. "<desktop>/Veldra3.desktop"), replacing an existing
// file of that name. The entry's name is the shortcut file's name without
// its extension; no arguments, working folder, icon or description are set.
// Returns false when the file could not be written.
bool CreateShortcutFile(const base::FilePath& shortcut_file,
                        const base::FilePath& target);

}  // namespace platform

#endif  // PLATFORM_SHORTCUT_H_
