#ifndef BASE_FILES_FILE_ENUMERATOR_H_
#define BASE_FILES_FILE_ENUMERATOR_H_

#include <stdint.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/time/time.h"

namespace base {

// Lists the entries of a directory, optionally recursively. The order is
// not defined. "." and ".." are never returned.
class FileEnumerator {
 public:
  class FileInfo {
   public:
    FileInfo();
    bool IsDirectory() const;
    // The entry's name without its directory.
    FilePath GetName() const;
    int64_t GetSize() const;
    Time GetLastModifiedTime() const;
    const struct stat& stat() const { return stat_; }

   private:
    friend class FileEnumerator;
    FilePath filename_;
    struct stat stat_;
  };

  enum FileType {
    FILES = 1 << 0,
    DIRECTORIES = 1 << 1,
    INCLUDE_DOT_DOT = 1 << 2,
    SHOW_SYM_LINKS = 1 << 4,
  };

  FileEnumerator(const FilePath& root_path, bool recursive, int file_type);
  // |pattern| is a shell pattern (fnmatch) applied to entry names.
  FileEnumerator(const FilePath& root_path,
                 bool recursive,
                 int file_type,
                 const std::string& pattern);
  FileEnumerator(const FileEnumerator&) = delete;
  FileEnumerator& operator=(const FileEnumerator&) = delete;
  ~FileEnumerator();

  // The next path, or an empty path at the end.
  FilePath Next();
  // About the entry last returned by Next().
  FileInfo GetInfo() const;

 private:
  bool ShouldSkip(const FilePath& path);
  bool IsPatternMatched(const FilePath& path) const;
  static bool ReadDirectory(std::vector<FileInfo>* entries,
                            const FilePath& source,
                            bool show_links);

  FilePath root_path_;
  bool recursive_;
  int file_type_;
  std::string pattern_;
  std::vector<FileInfo> directory_entries_;
  size_t current_directory_entry_ = 0;
  std::deque<FilePath> pending_paths_;
};

}  // namespace base

#endif  // BASE_FILES_FILE_ENUMERATOR_H_
