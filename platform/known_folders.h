#ifndef PLATFORM_KNOWN_FOLDERS_H_
#define PLATFORM_KNOWN_FOLDERS_H_

#include "base/files/file_path.h"

namespace platform {

// The user's local application-data folder: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share. Empty when no home is known.
base::FilePath GetLocalAppDataDir();

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path,
// else $HOME/.cache. Empty when no home is known. The folder may not exist.
base::FilePath GetCacheDir();

// The user's desktop folder: XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (default config folder $HOME/.config),
// else $HOME/Desktop. Empty when no home is known. The folder may not exist.
base::FilePath GetDesktopDir();

}  // namespace platform

#endif  // PLATFORM_KNOWN_FOLDERS_H_
