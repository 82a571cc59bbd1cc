#ifndef COMPONENTS_DOWNLOADER_OWN_FILE_H_
#define COMPONENTS_DOWNLOADER_OWN_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace cv_paxkit {

// The names the engine opens in the download folder (destinations, partial
// files and their records) are its own. What stands at such a name is used
// only when it is a regular file: a link is never followed and a FIFO never
// waited on; a link, a FIFO or a device there is unlinked, so the engine goes
// on with a file of its own. A folder is never removed: it may hold a
// player's files, and an entry that meets one fails.

// Opens the regular file at `path` with `flags` (open(2) flags; with O_CREAT
// it is made when absent, mode 0644). A link, FIFO or device there is
// unlinked first. Returns the descriptor (close-on-exec), or -1 with errno:
// ENOENT when nothing usable is there and `flags` has no O_CREAT; EISDIR
// when a folder is there; EEXIST for O_EXCL when anything is there.
int OpenOwnFile(const std::string& path, int flags);

// What stands at one of the engine's names, not through a link.
enum class OwnName {
  kAbsent,
  kFile,    // A regular file.
  kFolder,  // Kept: the entry that names it fails.
  kOther,   // A link, FIFO or device; replaced when the file is made.
};
// Looks at `path` and removes nothing. `size` (optional) receives the size
// of a regular file.
OwnName LookAtOwnName(const std::string& path, int64_t* size = nullptr);

// Which file a descriptor or a name is.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};
// The identity of the file open as `fd`; unknown when fstat fails.
FileIdentity IdentityOf(int fd);
// True when the regular file named `path` (not through a link) is `file`.
bool IsStillAt(const std::string& path, const FileIdentity& file);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_OWN_FILE_H_
