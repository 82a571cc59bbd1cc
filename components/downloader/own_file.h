#ifndef COMPONENTS_DOWNLOADER_OWN_FILE_H_
#define COMPONENTS_DOWNLOADER_OWN_FILE_H_

#include <sys/types.h>

#include <string>

namespace cv_paxkit {

// The names the engine opens in the download folder (destinations, partial
// files and their records) are its own. What stands at such a name is used
// only when it is a regular file: a link is never followed and a FIFO never
// waited on; a link, a FIFO, a folder or anything else there is removed, so
// the engine goes on with a file of its own.

// Opens the regular file at `path` with `flags` (open(2) flags; with O_CREAT
// it is made when absent, mode 0644). Whatever else is there is removed
// first. Returns the descriptor (close-on-exec), or -1 with errno: ENOENT
// when nothing usable is there and `flags` has no O_CREAT; EEXIST for
// O_EXCL when anything is there.
int OpenOwnFile(const std::string& path, int flags);

// Removes what is at `path`, a folder with all it holds (without following
// links). Nothing there is fine.
void RemoveOwnName(const std::string& path);

// True when `path` names a regular file itself (not through a link); removes
// anything else at that name. `size` (optional) receives its size.
bool IsOwnFile(const std::string& path, int64_t* size = nullptr);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_OWN_FILE_H_
