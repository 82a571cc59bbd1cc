#ifndef LAUNCHER_INSTALL_PATHS_H_
#define LAUNCHER_INSTALL_PATHS_H_

#include <string>

#include "base/files/file_path.h"

// Locations of the launcher and the game. All derive from the running
// executable's folder; none depends on the current directory.

// Full path of the running executable.
base::FilePath GetLauncherExePath();
// The folder of GetLauncherExePath.
base::FilePath GetLauncherDir();
// Launcher folder + "qv3": the game root.
base::FilePath GetGameRootDir();
// Game root + "update.ini": the installed version, which patches move on.
base::FilePath GetVersionIniPath();
// Game root + "download" (where patch files are downloaded).
std::u16string GetPatchDownloadDir();
// Launcher folder + "temp_download" (where the full package is downloaded).
std::u16string GetTempDownloadDir();

#endif  // LAUNCHER_INSTALL_PATHS_H_
