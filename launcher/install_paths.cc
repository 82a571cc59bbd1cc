/*
 * Builds the launcher's paths from the running executable. The game root is the qv3 folder next to
 * it, and the update ini, patch download and temporary download paths are built under these
 * folders.
 */
#include "launcher/install_paths.h"

#include "base/path_service.h"

base::FilePath GetLauncherExePath() {
  base::FilePath exe;
  base::PathService::Get(base::FILE_EXE, &exe);
  return exe;
}

base::FilePath GetLauncherDir() {
  return GetLauncherExePath().DirName();
}

base::FilePath GetGameRootDir() {
  return GetLauncherDir().Append("qv3");
}

base::FilePath GetVersionIniPath() {
  return GetGameRootDir().Append("update.ini");
}

std::u16string GetPatchDownloadDir() {
  return GetGameRootDir().Append("download").AsUTF16Unsafe();
}

std::u16string GetTempDownloadDir() {
  return GetLauncherDir().Append("temp_download").AsUTF16Unsafe();
}
