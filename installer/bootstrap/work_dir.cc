/*
 * Makes and locks a private work folder for the bootstrap, and sweeps away folders that earlier
 * runs left in the temporary folder. PrepareWorkDir tries the folder from GetTempPath first, then
 * the executable's own folder from GetOwnFileName, and MakeTempWorkDir names a folder with random
 * digits there. CreateWorkDirectory forces mode 0700 and checks the owner, but only when
 * BuildWorkDirSecurity found a file system that keeps Unix permissions. RemoveStaleTempDirs skips
 * any entry that is not the user's own folder on the same device or whose flock is held through
 * LockWorkDir, and DeleteTreeRecursively removes the rest with descriptor-relative calls. Paths
 * are held as UTF-16 PathText and turned into UTF-8 for each system call.
 */
#include "installer/bootstrap/work_dir.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "base/strings/string_util.h"

namespace installer {

namespace {

// Also listed in kStalePrefixes, so work folders from MakeTempWorkDir that outlive their run are
// swept by RemoveStaleTempDirs.
constexpr std::u16string_view kWorkDirPrefix = u"QV_";
constexpr std::u16string_view kStalePrefixes[] = {u"QV_", u"corvell_"};

// File systems that keep no Unix permissions.
constexpr unsigned long kNoPermissionFileSystems[] = {
    0x4d44,      // FAT (vfat, msdos)
    0x2011BAB0,  // exFAT
    0x7366746e,  // NTFS (ntfs3)
};

// Whether the entry `name` of `dir_fd` is a real folder (not a link) of
// the current user on `device`.
bool IsOwnFolder(int dir_fd, const char* name, dev_t device) {
  // AT_SYMLINK_NOFOLLOW reports a link to a folder as a link, so S_ISDIR fails and links are never
  // taken for folders; the device check stops the sweep at mount points.
  struct stat info;
  return fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode) && info.st_dev == device &&
         info.st_uid == geteuid();
}

bool IsDotOrDotDot(const char* name) {
  return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

}  // namespace

// Only an absolute $TMPDIR is used; an unset, empty or relative one gives "/tmp". The size on
// success is at least 1, so 0 never comes from this function.
size_t GetTempPath(PathText* path) {
  path->Clear();
  const char* tmp = getenv("TMPDIR");
  std::string_view base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  if (!AppendNative(path, base)) {
    // Too long for the buffer (or not a text): report the size it needs.
    path->Clear();
    // Gives a size that is kMaxPathUnits or more: a 300-byte $TMPDIR reports 301, while a 10-byte
    // value that is not valid UTF-8 reports 260.
    return base.size() + 1 > kMaxPathUnits ? base.size() + 1 : kMaxPathUnits;
  }
  // "/tmp" becomes "/tmp/" (5 units); the added slash must fit as well, or the path is dropped.
  if (path->view().back() != u'/' && !path->Append(u"/")) {
    path->Clear();
    return kMaxPathUnits;
  }
  return path->size();
}

size_t GetOwnFileName(PathText* path) {
  path->Clear();
  // One byte more than kMaxNativePath, so a result that fills the whole buffer shows a target that
  // may have been cut. readlink adds no terminator, hence the explicit length below.
  char buffer[kMaxNativePath + 1];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
  if (length <= 0)
    return 0;
  if (static_cast<size_t>(length) >= sizeof(buffer) ||
      !AppendNative(path, std::string_view(buffer, length))) {
    path->Clear();
    return kMaxPathUnits;
  }
  return path->size();
}

// All system calls go through descriptors. `path` only tracks the child's text to drop names that
// do not fit, and it is cut back, so the caller gets it at its entry length.
void DeleteTreeRecursively(int parent_fd,
                           const char* name,
                           PathText* path,
                           dev_t device) {
  // O_NOFOLLOW makes the open fail if `name` has become a link since the caller looked at it.
  int fd =
      openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return;
  // The folder checked again through its handle: it may have been swapped
  // for a link or another user's folder since it was looked at.
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_dev != device ||
      info.st_uid != geteuid()) {
    close(fd);
    return;
  }
  // On success the DIR owns fd and closedir closes it, so fd is closed by hand only when fdopendir
  // fails.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  size_t path_length = path->size();
  while (struct dirent* entry = readdir(dir)) {
    if (IsDotOrDotDot(entry->d_name))
      continue;
    // child := path + "/" + name; one that does not fit is left.
    path->Truncate(path_length);
    // A child that is not valid UTF-8, or whose path would pass 260 units, is left; its parent
    // then stays non-empty and the final AT_REMOVEDIR fails quietly.
    if (!path->Append(u"/") || !AppendNative(path, entry->d_name))
      continue;
    struct stat child;
    if (fstatat(fd, entry->d_name, &child, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISDIR(child.st_mode)) {
      // A subfolder of another user or device stays, and with it every folder above it.
      if (IsOwnFolder(fd, entry->d_name, device))
        DeleteTreeRecursively(fd, entry->d_name, path, device);
    } else {
      // Files, and links themselves (never what they point to).
      unlinkat(fd, entry->d_name, 0);
    }
  }
  // Restores the caller's length, since the loop above left the last child's name appended.
  path->Truncate(path_length);
  closedir(dir);
  // Removes only an empty folder, so anything kept inside keeps this folder too.
  unlinkat(parent_fd, name, AT_REMOVEDIR);
}

void RemoveStaleTempDirs() {
  PathText temp;
  size_t length = GetTempPath(&temp);
  // 0 or kMaxPathUnits and more is how GetTempPath reports failure.
  if (length == 0 || length >= kMaxPathUnits)
    return;
  NativePath native = ToNativePath(temp.view());
  if (!native.ok)
    return;
  for (std::u16string_view prefix : kStalePrefixes) {
    // Opened again for each prefix because closedir on the last pass closed the descriptor; each
    // prefix gets a fresh listing. A temporary folder that cannot be opened ends the whole sweep.
    int temp_fd = open(native.bytes, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp_fd < 0)
      return;
    struct stat temp_info;
    // The temporary folder's st_dev is the one device the sweep may delete on.
    DIR* dir = fstat(temp_fd, &temp_info) == 0 ? fdopendir(temp_fd) : nullptr;
    if (!dir) {
      close(temp_fd);
      continue;
    }
    while (struct dirent* entry = readdir(dir)) {
      if (IsDotOrDotDot(entry->d_name))
        continue;
      PathText name;
      // INSENSITIVE_ASCII lets "qv_" or "CORVELL_" match. Names that are not valid UTF-8 or do not
      // fit are skipped.
      if (!AppendNative(&name, entry->d_name) ||
          !base::StartsWith(name.view(), prefix,
                            base::CompareCase::INSENSITIVE_ASCII)) {
        continue;
      }
      if (!IsOwnFolder(temp_fd, entry->d_name, temp_info.st_dev))
        continue;
      PathText path;
      // `temp` already ends in '/', so "/tmp/" + "QV_1A2B3.tmp" gives "/tmp/QV_1A2B3.tmp".
      if (!path.Copy(temp.view()) || !path.Append(name.view()))
        continue;
      // A folder in use stays; the lock is held while it is deleted.
      int lock = openat(temp_fd, entry->d_name,
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // LOCK_NB makes flock fail at once, instead of waiting, when a running bootstrap holds the
      // folder through LockWorkDir.
      if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (lock >= 0)
          close(lock);
        continue;
      }
      DeleteTreeRecursively(temp_fd, entry->d_name, &path, temp_info.st_dev);
      close(lock);
    }
    closedir(dir);
  }
}

// Every path through this function returns true. A statfs failure, or a FAT, exFAT or NTFS volume,
// leaves has_descriptor false, so CreateWorkDirectory does only the mkdir.
bool BuildWorkDirSecurity(const PathText& base, WorkDirSecurity* security) {
  *security = WorkDirSecurity();
  NativePath native = ToNativePath(base.view());
  struct statfs volume;
  if (!native.ok || statfs(native.bytes, &volume) != 0)
    return true;  // the volume is unknown: default protection
  for (unsigned long type : kNoPermissionFileSystems) {
    // f_type's type differs between platforms, hence the cast before comparing.
    if (static_cast<unsigned long>(volume.f_type) == type)
      return true;
  }
  security->has_descriptor = true;
  security->owner = geteuid();
  return true;
}

namespace {

// CreateDirectoryW with the work folder's protection: the folder is made
// 0700 whatever the umask and must belong to the owner.
bool CreateWorkDirectory(const PathText& path,
                         const WorkDirSecurity& security) {
  // mkdir fails on an existing name, so a name collision sends MakeTempWorkDir to its next try.
  // The mode passed to mkdir is reduced by the umask, which is why fchmod sets 0700 again below.
  NativePath native = ToNativePath(path.view());
  if (!native.ok || mkdir(native.bytes, 0700) != 0)
    return false;
  if (!security.has_descriptor)
    return true;
  int fd = open(native.bytes, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  // The mask 07777 includes the setuid, setgid and sticky bits, so only exactly 0700 passes. Any
  // failure removes the folder that was just made.
  bool ok = fd >= 0 && fchmod(fd, 0700) == 0 && fstat(fd, &info) == 0 &&
            info.st_uid == security.owner && (info.st_mode & 07777) == 0700;
  if (fd >= 0)
    close(fd);
  if (!ok)
    rmdir(native.bytes);
  return ok;
}

}  // namespace

Result MakeTempWorkDir(const PathText& base, PathText* work_dir) {
  Result result = kPathTooLong;
  PathText path;
  if (!path.Copy(base.view()) || !path.Append(kWorkDirPrefix))
    return result;
  size_t length = path.size();
  // Room for 5 digits, ".tmp" and "/" (10 units) plus the terminator makes 11; base plus "QV_" of
  // 249 units leaves exactly 11.
  if (kMaxPathUnits - length < 11)
    return result;
  WorkDirSecurity security;
  if (!BuildWorkDirSecurity(base, &security))
    return kWorkDirSecurityFailed;
  result = kCreateWorkDirFailed;
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  // Each try draws 4 random bytes, i.e. 8 hex digits, of which the first five are written: bytes
  // 1A 2B 3C .. give "1A2B3".
  for (int attempt = 0; attempt < 10; ++attempt) {
    uint8_t random[4];
    // A failed getrandom still uses up one of the ten tries.
    if (getrandom(random, sizeof(random), 0) != sizeof(random))
      continue;
    char16_t digits[8];
    for (int i = 0; i < 4; ++i) {
      digits[2 * i] = kHex[random[i] >> 4];
      digits[2 * i + 1] = kHex[random[i] & 0x0F];
    }
    // WriteAt rewrites from just after "QV_", so the previous try's digits and ".tmp" are replaced
    // and not appended to.
    if (!path.WriteAt(length, std::u16string_view(digits, 5)) ||
        !path.Append(u".tmp")) {
      continue;
    }
    if (CreateWorkDirectory(path, security)) {
      // Cannot fail, given the 11-unit check above.
      path.Append(u"/");
      work_dir->Copy(path.view());
      result = kSuccess;
      break;
    }
  }
  return result;
}

// The lock lasts as long as the returned descriptor stays open; UnlockWorkDir closes it. Returns
// -1 when the folder is a link, cannot be opened, or is already locked, because LOCK_NB does not
// wait.
int LockWorkDir(const PathText& work_dir) {
  NativePath native = ToNativePath(work_dir.view());
  if (!native.ok)
    return -1;
  int fd = open(native.bytes, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

void UnlockWorkDir(int lock) {
  if (lock >= 0)
    close(lock);
}

// When the temporary folder is unusable, or MakeTempWorkDir fails there, the executable's folder
// is tried. If that path cannot be read either, the result of the first attempt (or kPathTooLong)
// is returned.
Result PrepareWorkDir(PathText* work_dir) {
  work_dir->Clear();
  // Neither folder may be usable: then a path did not fit.
  Result result = kPathTooLong;
  PathText base;
  size_t length = GetTempPath(&base);
  if (length > 0 && length < kMaxPathUnits) {
    result = MakeTempWorkDir(base, work_dir);
    if (result == kSuccess)
      return result;
  }
  length = GetOwnFileName(&base);
  if (length == 0 || length >= kMaxPathUnits)
    return result;
  size_t slash = base.view().rfind(u'/');
  if (slash == std::u16string_view::npos)
    return result;
  // Keeps the slash: "/opt/game/setup" becomes "/opt/game/".
  base.Truncate(slash + 1);
  return MakeTempWorkDir(base, work_dir);
}

}  // namespace installer
