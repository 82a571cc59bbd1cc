// What the install dialog asks of the disks: which file system holds a
// path, whether a path is the root of one, how much room is left there and
// whether it is a solid-state drive.
//
// On this system a "drive" is a mounted file system: the drive of a path is
// the file system that holds its nearest existing ancestor (so a folder that
// is still to be created is judged by the place it will be created in), and
// a drive root is a mount point ("/", "/mnt/games").

#ifndef PLATFORM_DISK_INFO_H_
#define PLATFORM_DISK_INFO_H_

#include <stdint.h>

#include <optional>

#include "base/files/file_path.h"

namespace platform {

// The nearest existing ancestor of the absolute `path` (the path itself
// when it exists); empty for a relative or empty path.
base::FilePath NearestExistingAncestor(const base::FilePath& path);

// The id of the file system that holds `path` (its device number), or none
// for a relative path or when nothing on the way can be examined.
std::optional<uint64_t> GetDriveId(const base::FilePath& path);

// True when `path` names the root of a mounted file system.
bool IsMountPoint(const base::FilePath& path);

// Bytes free for the calling user on the file system that holds `path`;
// -1 when that cannot be queried.
int64_t GetDiskFreeSpace(const base::FilePath& path);

// True when the block device behind the file system that holds `path`
// does not rotate (sysfs queue/rotational is 0; for a partition, its
// disk's). Anything unknown (no block device, no sysfs entry) is false.
bool IsSolidStateDrive(const base::FilePath& path);

// The same test for the device number `device`, with sysfs at `sysfs_root`
// ("/sys" on a running system).
bool IsSolidStateDevice(uint64_t device, const base::FilePath& sysfs_root);

}  // namespace platform

#endif  // PLATFORM_DISK_INFO_H_
