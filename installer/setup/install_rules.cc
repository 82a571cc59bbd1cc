/*
 * Holds the install dialog's rules as plain functions: path checks, building install paths, the
 * free-space texts and threshold, and where the program archive is found. Paths are strings that
 * use '/' as the separator.
 */
#include "installer/setup/install_rules.h"

#include <stdio.h>

#include "base/command_line.h"
#include "base/path_service.h"
#include "installer/setup/setup_switches.h"
#include "platform/disk_info.h"
#include "platform/known_folders.h"

namespace installer {

bool IsAbsoluteInstallPath(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

// A relative path is refused before the platform is asked about mount points.
bool IsDriveRoot(std::string_view path) {
  return IsAbsoluteInstallPath(path) &&
         platform::IsMountPoint(base::FilePath(path));
}

std::string WithTrailingSeparator(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != '/')
    result.push_back('/');
  return result;
}

// "/mnt/games" gives "/mnt/games/Corvell/qv3/", and "/" gives "/Corvell/qv3/", because no second
// slash is added.
std::string DriveRootInstallPath(std::string_view drive_root) {
  return WithTrailingSeparator(WithTrailingSeparator(drive_root) +
                               kDriveRootInstallFolder);
}

std::string DefaultInstallDir() {
  base::FilePath data = platform::GetLocalAppDataDir();
  return WithTrailingSeparator(WithTrailingSeparator(data.value()) +
                               kDefaultInstallFolder);
}

std::string FreeSpaceText(int64_t free_bytes) {
  // Signed division: -1 gives 0.
  int64_t gib = free_bytes / 1024 / 1024 / 1024;
  char text[64];
  snprintf(text, sizeof(text), "可用空间：%lluG",
           static_cast<unsigned long long>(gib));
  return text;
}

std::string NeedSpaceText() {
  char text[64];
  snprintf(text, sizeof(text), "所需空间：%dG", kRequiredFreeSpaceGiB);
  return text;
}

bool IsFreeSpaceEnough(int64_t free_bytes) {
  // 70 × 1024³ = 75161927680, and exactly that amount counts as enough.
  return free_bytes == -1 || free_bytes >= kRequiredFreeSpace;
}

base::FilePath GetInstallArchivePath() {
  const base::CommandLine& command_line =
      *base::CommandLine::ForCurrentProcess();
  std::string archive =
      command_line.GetSwitchValueNative(switches::kInstallArchive);
  // An empty switch value counts as not given.
  if (!archive.empty())
    return base::FilePath(archive);
  base::FilePath exe_dir;
  base::PathService::Get(base::DIR_EXE, &exe_dir);
  return exe_dir.Append(kDefaultArchiveName);
}

}  // namespace installer
