#ifndef INSTALLER_BOOTSTRAP_WORK_DIR_H_
#define INSTALLER_BOOTSTRAP_WORK_DIR_H_

#include <stddef.h>
#include <sys/types.h>

#include "installer/bootstrap/bootstrap_result.h"
#include "installer/bootstrap/wide_text.h"

namespace installer {

// GetTempPathW: $TMPDIR when it is an absolute path, else "/tmp", with a
// trailing "/". The length in units; 0 when it cannot be read and
// kMaxPathUnits or more when it does not fit (`path` then empty).
size_t GetTempPath(PathText* path);

// GetModuleFileNameW of the running executable. The length in units; 0
// when it cannot be read and kMaxPathUnits or more when it does not fit.
size_t GetOwnFileName(PathText* path);

// Removes the folders that earlier runs left in the temporary folder: every
// folder whose name begins with "QV_" or "corvell_" (any letter case), with
// all it holds. Failures are ignored. Never follows a symbolic link (a link
// of that name is left alone), never enters another file system (a mount
// point inside stays with what is under it) and leaves every folder that
// belongs to another user as it is. A folder in use (locked, see
// LockWorkDir) is left alone too.
void RemoveStaleTempDirs();

// A work folder is in use while a lock (flock) on it is held: its
// bootstrap takes one as soon as the folder exists and keeps it until the
// folder's files are removed, setup's run included. The descriptor that
// holds the lock, or -1 when the folder cannot be locked.
int LockWorkDir(const PathText& work_dir);
// Releases the lock of LockWorkDir (-1: nothing).
void UnlockWorkDir(int lock);

// Deletes the tree `name` in the folder `parent_fd` (whose path is
// `path`'s folder) under the rules above: links are removed, not followed;
// folders of other users and of other file systems stay.
void DeleteTreeRecursively(int parent_fd,
                           const char* name,
                           PathText* path,
                           dev_t device);

// How the work folder is protected: mode 0700, owned by `owner`. No
// descriptor on a file system without Unix permissions (FAT), which gives
// its default.
struct WorkDirSecurity {
  bool has_descriptor = false;
  uid_t owner = 0;
};
bool BuildWorkDirSecurity(const PathText& base, WorkDirSecurity* security);

// Makes a private work folder base + "QV_" + five upper-case hexadecimal
// digits + ".tmp" + "/" (ten tries with fresh random digits).
Result MakeTempWorkDir(const PathText& base, PathText* work_dir);

// The work folder in the temporary folder, or failing that beside the
// program.
Result PrepareWorkDir(PathText* work_dir);

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_WORK_DIR_H_
