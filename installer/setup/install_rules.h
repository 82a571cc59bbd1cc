// The install dialog's rules without the window: texts, the install path
// rules, the free-space rule and the installation into a directory.

#ifndef INSTALLER_SETUP_INSTALL_RULES_H_
#define INSTALLER_SETUP_INSTALL_RULES_H_

#include <stdint.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace installer {

// The free space an installation needs: 70 GiB.
inline constexpr int64_t kRequiredFreeSpace = 75161927680;
inline constexpr int kRequiredFreeSpaceGiB = 70;

// The folder given to a drive root, and to the user's data folder.
inline constexpr char kDriveRootInstallFolder[] = "Corvell/qv3";
inline constexpr char kDefaultInstallFolder[] = "Corvell/qv";
// The program archive beside setup, when no other is named.
inline constexpr char kDefaultArchiveName[] = "corvell-qv.7z";
// The program started after the installation, and its switch.
inline constexpr char kLauncherExeName[] = "launcher.exe";
inline constexpr char kAutoStartDownloadSwitch[] = "auto_start_download";

// A path is absolute when it begins with "/".
bool IsAbsoluteInstallPath(std::string_view path);

// A drive root: the root of a mounted file system ("/", "/mnt/games").
bool IsDriveRoot(std::string_view path);

// `path` with one trailing separator.
std::string WithTrailingSeparator(std::string_view path);

// A drive root with "Corvell/qv3/" joined to it.
std::string DriveRootInstallPath(std::string_view drive_root);

// The default install directory: the user's data folder (XDG data home)
// joined with "Corvell/qv/".
std::string DefaultInstallDir();

// "可用空间：%lluG" with the bytes divided by 1024 three times, truncating;
// an unknown amount (-1) shows 0.
std::string FreeSpaceText(int64_t free_bytes);

// "所需空间：70G".
std::string NeedSpaceText();

// An amount that cannot be queried (-1) counts as enough.
bool IsFreeSpaceEnough(int64_t free_bytes);

// The program archive: the value of the switch install-archive when it is
// not empty, else "corvell-qv.7z" in the directory of setup's executable.
base::FilePath GetInstallArchivePath();

}  // namespace installer

#endif  // INSTALLER_SETUP_INSTALL_RULES_H_
