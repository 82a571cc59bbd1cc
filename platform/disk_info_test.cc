/*
 * Tests disk queries against a temporary folder, a mounted tmpfs and a fake sysfs tree. The fake
 * tree has the layout the code reads: disk folders with queue/rotational, partitions as subfolders
 * marked by a partition file, and dev/block links named major:minor.
 */
#include "platform/disk_info.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_server.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

base::FilePath P(const fs::path& path) {
  return base::FilePath(path.string());
}

TEST(DiskInfoTest, AFolderToBeMadeIsJudgedByTheNearestExistingAncestor) {
  suite_test::ScopedTempDir dir;
  const fs::path missing = dir.path() / "not" / "yet";
  EXPECT_EQ(P(dir.path()), NearestExistingAncestor(P(missing)));
  EXPECT_EQ(P(dir.path()), NearestExistingAncestor(P(dir.path())));
  EXPECT_TRUE(NearestExistingAncestor(base::FilePath("relative/x")).empty());
  EXPECT_TRUE(NearestExistingAncestor(base::FilePath()).empty());

  struct stat info;
  ASSERT_EQ(0, stat(dir.path().c_str(), &info));
  // The missing folder gets the id of the file system of the temporary folder it would be made in.
  EXPECT_EQ(static_cast<uint64_t>(info.st_dev), GetDriveId(P(missing)));
  EXPECT_FALSE(GetDriveId(base::FilePath("relative")).has_value());

  struct statvfs fs_info;
  ASSERT_EQ(0, statvfs(dir.path().c_str(), &fs_info));
  // Other tests write meanwhile: the figure is the caller's free space
  // within a margin.
  int64_t expected = static_cast<int64_t>(fs_info.f_bavail) *
                     static_cast<int64_t>(fs_info.f_frsize);
  EXPECT_NEAR(static_cast<double>(expected),
              static_cast<double>(GetDiskFreeSpace(P(missing))), 64e6);
  EXPECT_EQ(-1, GetDiskFreeSpace(base::FilePath("relative")));
}

TEST(DiskInfoTest, MountPoints) {
  suite_test::ScopedTempDir dir;
  // On Linux /proc is a separate mount, so both / and /proc answer true; a plain temporary folder,
  // a missing path and a relative name answer false.
  EXPECT_TRUE(IsMountPoint(base::FilePath("/")));
  EXPECT_TRUE(IsMountPoint(base::FilePath("/proc")));
  EXPECT_FALSE(IsMountPoint(P(dir.path())));
  EXPECT_FALSE(IsMountPoint(P(dir.path() / "missing")));
  EXPECT_FALSE(IsMountPoint(base::FilePath("proc")));
}

TEST(DiskInfoTest, FreeSpaceOfASmallFileSystem) {
  suite_test::ScopedTempDir dir;
  const fs::path mount_dir = dir.path() / "games";
  fs::create_directories(mount_dir);
  if (mount("tmpfs", mount_dir.c_str(), "tmpfs", 0, "size=8m") != 0) {
    GTEST_SKIP() << "mounting a file system needs root (CI runs as root)";
  }
  EXPECT_TRUE(IsMountPoint(P(mount_dir)));
  // A trailing slash still names the mount root.
  EXPECT_TRUE(IsMountPoint(base::FilePath(mount_dir.string() + "/")));
  // The fresh tmpfs made with size=8m has exactly 8 MiB free, and the folders below it that do not
  // exist resolve to the mount point.
  EXPECT_EQ(8 * 1024 * 1024, GetDiskFreeSpace(P(mount_dir / "Corvell/qv3")));
  // The tmpfs has its own device number, different from that of the file system that holds the
  // temporary folder.
  EXPECT_NE(GetDriveId(P(dir.path())), GetDriveId(P(mount_dir / "x")));
  // tmpfs has no block device: not solid-state.
  EXPECT_FALSE(IsSolidStateDrive(P(mount_dir)));
  // MNT_DETACH unmounts even while the mount is still in use, so the temporary folder under it can
  // go away afterwards.
  umount2(mount_dir.c_str(), MNT_DETACH);
}

TEST(DiskInfoTest, SolidStateFromSysfs) {
  suite_test::ScopedTempDir sysfs;
  // disk makes a device folder with a rotational flag, partition adds a child marked with a
  // partition file, and link adds the dev/block/major:minor symlink to a folder.
  auto disk = [&](const std::string& name, const char* rotational) {
    fs::path dir = sysfs.path() / "devices/pci0000:00/block" / name;
    suite_test::WriteFileOrDie(dir / "queue/rotational", rotational);
    return dir;
  };
  auto partition = [&](const fs::path& disk_dir, const std::string& name) {
    fs::path dir = disk_dir / name;
    suite_test::WriteFileOrDie(dir / "partition", "1\n");
    return dir;
  };
  auto link = [&](int major_number, int minor_number, const fs::path& target) {
    fs::create_directories(sysfs.path() / "dev/block");
    fs::create_symlink(target, sysfs.path() / "dev/block" /
                                   (std::to_string(major_number) + ":" +
                                    std::to_string(minor_number)));
  };
  fs::path ssd = disk("nvme0n1", "0\n");
  fs::path hdd = disk("sda", "1\n");
  link(259, 0, ssd);
  link(259, 1, partition(ssd, "nvme0n1p1"));
  link(8, 0, hdd);
  link(8, 1, partition(hdd, "sda1"));
  // The md0 folder is never created, so realpath on this link fails and the answer is false.
  link(9, 0, sysfs.path() / "devices/virtual/block/md0");  // no entry

  // 259:1 and 8:1 are partitions and take their disk's flag; 7:3 has no link; major 0 is refused
  // before sysfs is read.
  struct {
    int major_number, minor_number;
    bool solid_state;
  } cases[] = {{259, 0, true}, {259, 1, true}, {8, 0, false}, {8, 1, false},
               {9, 0, false},  {7, 3, false},  {0, 45, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.solid_state,
              IsSolidStateDevice(makedev(c.major_number, c.minor_number),
                                 P(sysfs.path())))
        << c.major_number << ":" << c.minor_number;
  }
  // An empty path returns false before any device lookup.
  EXPECT_FALSE(IsSolidStateDrive(base::FilePath()));
}

}  // namespace
}  // namespace platform
