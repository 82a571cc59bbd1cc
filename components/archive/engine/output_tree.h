#ifndef COMPONENTS_ARCHIVE_ENGINE_OUTPUT_TREE_H_
#define COMPONENTS_ARCHIVE_ENGINE_OUTPUT_TREE_H_

#include <stdint.h>
#include <time.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "components/archive/seven_zip_interface.h"

namespace sevenzip {

// Splits an item name from an archive into path components below the output
// directory. Both "/" and "\" separate components (packages made on Windows
// use the latter); empty and "." components are dropped. Returns false for a
// name that is absolute ("/x", "\x", "C:x") or has a ".." component: such an
// item would land outside the output directory.
bool SplitItemPath(std::string_view name, std::vector<std::string>* parts);

// The name of this process's temporary file number `counter`,
// "<prefix><pid>-<start>-<counter>.tmp": <start> is when the process started
// (clock ticks since boot), so a later process that was given the same id
// never passes for its writer.
std::string TemporaryFileName(std::string_view prefix, unsigned counter);

// Removes from the directory `dir_fd` the temporary files named by
// TemporaryFileName of writers that are gone: no process of that id runs,
// or the one that does started at another time. That is what an extraction
// that was killed left of the files it was writing. Files of this process
// and of writers that still run stay. Names without a start time (written
// before it was part of them) count as a writer's while its id runs.
void RemoveStaleTemporaryFiles(int dir_fd, std::string_view prefix);

// The extraction target. Every path is resolved component by component from
// a descriptor of the output directory. Item names never climb out of it
// (SplitItemPath) and an extraction never makes a link, so a symbolic link
// met on the way was made by the user (a game folder moved to another
// disk) and is followed. Files are written without a name (O_TMPFILE) in
// their final directory and get their real name only in Commit, after their
// data has been verified, so an extraction that is killed leaves nothing
// behind. Where the file system has no unnamed files, a temporary name
// ".7za-<pid>-<start>-<n>.tmp" stands in, and the first file written into a
// directory removes such names left there by writers that are gone.
class OutputTree {
 public:
  OutputTree();
  ~OutputTree();
  OutputTree(const OutputTree&) = delete;
  OutputTree& operator=(const OutputTree&) = delete;

  // Opens `dir`, creating it (and its parents) when missing.
  Result Open(const std::string& dir, OverwriteMode mode, std::string* error);

  // Creates the directory `parts` (and its parents). Its time is applied by
  // FinishDirectories, after the files inside it were written.
  Result MakeDirectory(const std::vector<std::string>& parts,
                       bool has_mtime,
                       const timespec& mtime,
                       std::string* error);

  // A file being written. Close it with Commit or Abandon.
  class PendingFile {
   public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    Result Write(int64_t offset,
                 const void* data,
                 size_t size,
                 std::string* error);

   private:
    friend class OutputTree;
    int dir_fd_ = -1;
    int fd_ = -1;
    std::string temp_name_;  // Empty while the file has no name.
    std::string name_;
    std::string display_;
  };

  // Starts the file `parts`, nameless until Commit, with permission bits
  // `mode` (0 for the default 0644).
  Result BeginFile(const std::vector<std::string>& parts,
                   uint32_t mode,
                   PendingFile* file,
                   std::string* error);
  // Applies the time, then moves the file over its real name.
  Result Commit(PendingFile* file,
                bool has_mtime,
                const timespec& mtime,
                std::string* error);
  // Removes the temporary file.
  void Abandon(PendingFile* file);

  // Applies the stored times of the directories made by MakeDirectory.
  Result FinishDirectories(std::string* error);

 private:
  // A fresh temporary name of this process (TemporaryFileName).
  std::string NextTemporaryName();
  // Removes the temporary names of writers that are gone from the
  // directory `dir_fd` (`key` names it), once per directory.
  void SweepStaleTemporaryFiles(int dir_fd, const std::string& key);

  // Opens (creating when `create`) the directory of parts[0..count) and
  // returns a new descriptor for it, or -1 with `*result` set.
  int OpenDirectory(const std::vector<std::string>& parts,
                    size_t count,
                    bool create,
                    Result* result,
                    std::string* error);

  struct DirectoryTime {
    std::vector<std::string> parts;
    timespec mtime;
  };

  int root_fd_ = -1;
  OverwriteMode mode_ = kOverwriteNone;
  std::vector<DirectoryTime> directory_times_;
  // The last parent directory resolved, kept open for the next file.
  std::vector<std::string> cached_parts_;
  int cached_fd_ = -1;
  unsigned temp_counter_ = 0;
  std::set<std::string> swept_;
};

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_OUTPUT_TREE_H_
