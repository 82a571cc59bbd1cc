/*
 * Answers disk questions with stat, statx, statvfs and sysfs. A path that may not exist yet goes
 * through NearestExistingAncestor first, so its drive id and free space are those of the folder it
 * would be created in. IsSolidStateDrive turns the drive id into a device number and reads that
 * device's rotational flag under /sys.
 */
#include "platform/disk_info.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <string>

#include "base/files/file_util.h"
#include "base/strings/string_util.h"

namespace platform {

base::FilePath NearestExistingAncestor(const base::FilePath& path) {
  if (path.empty() || path.value()[0] != '/')
    return base::FilePath();
  base::FilePath current = path;
  // Goes up one level after each failed stat: for /a/b/c where only /a exists, it tries /a/b/c,
  // then /a/b, and returns /a.
  for (;;) {
    struct stat info;
    if (stat(current.value().c_str(), &info) == 0)
      return current;
    base::FilePath parent = current.DirName();
    if (parent == current)
      return base::FilePath();
    current = parent;
  }
}

std::optional<uint64_t> GetDriveId(const base::FilePath& path) {
  base::FilePath existing = NearestExistingAncestor(path);
  struct stat info;
  if (existing.empty() || stat(existing.value().c_str(), &info) != 0)
    return std::nullopt;
  return static_cast<uint64_t>(info.st_dev);
}

bool IsMountPoint(const base::FilePath& path) {
  if (path.empty() || path.value()[0] != '/')
    return false;
  struct statx info;
  if (statx(AT_FDCWD, path.value().c_str(), 0, STATX_BASIC_STATS, &info) != 0)
    return false;
  if (!S_ISDIR(info.stx_mode))
    return false;
  // The mask says whether the mount-root attribute is known; the attribute bit is read only in
  // that case.
  if (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: the root of a file system sits on another device than
  // its parent, or is its own parent.
  struct stat self, parent;
  std::string parent_path = path.value() + "/..";
  if (stat(path.value().c_str(), &self) != 0 ||
      stat(parent_path.c_str(), &parent) != 0) {
    return false;
  }
  // For / the parent is / itself, so the inode test holds; any other mount point has a different
  // device from the folder it is mounted on.
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

int64_t GetDiskFreeSpace(const base::FilePath& path) {
  base::FilePath existing = NearestExistingAncestor(path);
  struct statvfs info;
  if (existing.empty() || statvfs(existing.value().c_str(), &info) != 0)
    return -1;
  // f_bavail counts the blocks free to unprivileged users and f_frsize gives their size; 2048
  // blocks of 4096 bytes give 8 MiB.
  return static_cast<int64_t>(info.f_bavail) *
         static_cast<int64_t>(info.f_frsize);
}

bool IsSolidStateDevice(uint64_t device, const base::FilePath& sysfs_root) {
  const dev_t dev = static_cast<dev_t>(device);
  // Major 0 is the kernel's anonymous devices (tmpfs, overlay, ...).
  if (major(dev) == 0)
    return false;
  // sysfs names each block device major:minor under dev/block, so device 8,1 is looked up as
  // dev/block/8:1.
  base::FilePath link = sysfs_root.Append("dev/block")
                            .Append(std::to_string(major(dev)) + ":" +
                                    std::to_string(minor(dev)));
  char resolved[PATH_MAX];
  if (!realpath(link.value().c_str(), resolved))
    return false;
  base::FilePath device_dir(resolved);
  // A partition's folder lies inside its disk's folder, so the disk's queue/rotational is read
  // instead.
  if (base::PathExists(device_dir.Append("partition")))
    device_dir = device_dir.DirName();
  std::string rotational;
  if (!base::ReadFileToStringWithMaxSize(device_dir.Append("queue/rotational"),
                                         &rotational, 16)) {
    return false;
  }
  // Trimming makes the file's "0\n" compare equal to "0".
  return base::TrimWhitespaceASCII(rotational, base::TRIM_ALL) == "0";
}

bool IsSolidStateDrive(const base::FilePath& path) {
  if (path.empty())
    return false;
  std::optional<uint64_t> drive = GetDriveId(path);
  if (!drive)
    return false;
  return IsSolidStateDevice(*drive, base::FilePath("/sys"));
}

}  // namespace platform
