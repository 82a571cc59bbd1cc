/*
 * Keeps a marker file in the launcher folder that says a full install finished, and combines that
 * marker with the game root, its launch.exe and the installed version into one of three install
 * states. It also removes the temporary download folder and writes a desktop shortcut.
 * GetGameInstallState runs its checks in a fixed order, and the first one that fails gives the
 * full-package state. The pending-patch list is consulted only when everything else is present and
 * the patch switch is given.
 */
#include "launcher/install_state.h"

#include <sys/stat.h>

#include "base/files/file_enumerator.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/install_paths.h"
#include "launcher/launcher_switches.h"
#include "launcher/update_config.h"
#include "platform/known_folders.h"
#include "platform/shortcut.h"

namespace {

constexpr char kStateFileName[] = "state.data";
constexpr char kFinished[] = "Finish";
// sizeof counts the terminating NUL: 7 - 1 = 6, so the marker is written without it.
constexpr size_t kFinishedSize = sizeof(kFinished) - 1;

// Gives the owner write access to every folder under `dir` (and `dir`), so
// a recursive delete is not stopped by read-only folders. Links are not
// followed: folders they point to are not ours to change.
void MakeFoldersWritable(const base::FilePath& dir) {
  // The top folder is opened to its owner first so that the enumeration below can list it.
  chmod(dir.value().c_str(), 0700);
  base::FileEnumerator folders(
      dir, true,
      base::FileEnumerator::DIRECTORIES | base::FileEnumerator::SHOW_SYM_LINKS);
  for (base::FilePath path = folders.Next(); !path.empty();
       path = folders.Next()) {
    struct stat info;
    // lstat does not follow links, so a link to a folder is not S_ISDIR and is skipped. Other mode
    // bits are kept and owner rwx is added, so 0500 becomes 0700.
    if (lstat(path.value().c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      chmod(path.value().c_str(), (info.st_mode & 07777) | S_IRWXU);
  }
}

}  // namespace

void MarkInstallFinished() {
  base::FilePath dir = GetLauncherDir();
  if (!base::DirectoryExists(dir))
    return;
  // WriteFile replaces the whole file, so an older, longer content does not survive.
  base::WriteFile(dir.Append(kStateFileName),
                  std::string_view(kFinished, kFinishedSize));
}

bool IsInstallFinished() {
  base::FilePath dir = GetLauncherDir();
  if (!base::DirectoryExists(dir))
    return false;
  base::FilePath file = dir.Append(kStateFileName);
  std::string content;
  // One byte more than "Finish" is enough to tell a longer file.
  base::ReadFileToStringWithMaxSize(file, &content, kFinishedSize + 1);
  return base::PathExists(file) && content == kFinished;
}

int GetGameInstallState(int download_type) {
  base::FilePath root = GetGameRootDir();
  if (!base::PathExists(root))
    return kInstallStateNeedFullPackage;
  if (!base::PathExists(root.Append("launch.exe")))
    return kInstallStateNeedFullPackage;
  if (!GetInstalledVersion(false).IsValid())
    return kInstallStateNeedFullPackage;
  if (!IsInstallFinished())
    return kInstallStateNeedFullPackage;
  // The switch is tested first, so without it the patch list is never requested.
  if (IsOpenPatchModule() && !GetPendingPatchVersions(false).empty())
    return kInstallStatePatchPending;
  return kInstallStateReady;
}

bool CleanTempDownloadDir() {
  if (IsNotDeleteTempDir())
    return true;
  base::FilePath dir =
      base::FilePath::FromUTF8Unsafe(base::UTF16ToUTF8(GetTempDownloadDir()));
  if (!base::PathExists(dir))
    return true;
  // A plain delete is tried first. Only a folder that survives it is made writable and deleted
  // again.
  if (base::DeletePathRecursively(dir))
    return true;
  if (base::DirectoryExists(dir)) {
    MakeFoldersWritable(dir);
    return base::DeletePathRecursively(dir);
  }
  // A path that still exists but is not a folder is reported as a failure.
  return false;
}

void CreateDesktopShortcut(const std::u16string& target) {
  base::FilePath desktop = platform::GetDesktopDir();
  // With no desktop folder known, no shortcut is written.
  if (desktop.empty())
    return;
  platform::CreateShortcutFile(
      desktop.Append("Veldra3.desktop"),
      base::FilePath::FromUTF8Unsafe(base::UTF16ToUTF8(target)));
}
