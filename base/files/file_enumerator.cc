/*
 * Walks a directory tree breadth-first. pending_paths_ queues the directories still to read; Next
 * pops one, reads all its entries with their stat data, keeps those that pass the dot, pattern and
 * type filters in directory_entries_, and hands them out one per call. GetInfo reports the entry
 * that Next returned last. In recursive mode every subdirectory is queued, whether or not its name
 * matches the pattern.
 */
#include "base/files/file_enumerator.h"

#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <string.h>

namespace base {

FileEnumerator::FileInfo::FileInfo() {
  // A zeroed stat makes a default FileInfo report a non-directory of size 0.
  memset(&stat_, 0, sizeof(stat_));
}

bool FileEnumerator::FileInfo::IsDirectory() const {
  return S_ISDIR(stat_.st_mode);
}

FilePath FileEnumerator::FileInfo::GetName() const {
  return filename_;
}

int64_t FileEnumerator::FileInfo::GetSize() const {
  return stat_.st_size;
}

Time FileEnumerator::FileInfo::GetLastModifiedTime() const {
  return Time::FromTimeSpec(stat_.st_mtim);
}

FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type)
    : FileEnumerator(root_path, recursive, file_type, std::string()) {}

FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type,
                               const std::string& pattern)
    : root_path_(root_path),
      recursive_(recursive),
      file_type_(file_type),
      pattern_(pattern) {
  pending_paths_.push_back(root_path);
}

FileEnumerator::~FileEnumerator() = default;

FilePath FileEnumerator::Next() {
  // Moves past the entry returned last time. On the first call the list is empty, so the loop
  // reads the root.
  ++current_directory_entry_;
  // While we've exhausted the entries in the current directory, do the next.
  while (current_directory_entry_ >= directory_entries_.size()) {
    if (pending_paths_.empty())
      return FilePath();
    root_path_ = pending_paths_.front();
    root_path_ = root_path_.StripTrailingSeparators();
    pending_paths_.pop_front();

    std::vector<FileInfo> entries;
    // A directory that cannot be opened is skipped. The index is still past the end, so the loop
    // moves on to the next directory.
    if (!ReadDirectory(&entries, root_path_, file_type_ & SHOW_SYM_LINKS))
      continue;

    directory_entries_.clear();
    // Starting at 0 returns the first kept entry without another increment. If no entry is kept,
    // the loop reads the next directory.
    current_directory_entry_ = 0;
    for (auto& info : entries) {
      FilePath full_path = root_path_.Append(info.filename_);
      if (ShouldSkip(full_path))
        continue;
      // Patterns apply to names, not to whether we descend.
      if (recursive_ && info.IsDirectory())
        pending_paths_.push_back(full_path);
      if (!IsPatternMatched(info.filename_))
        continue;
      // Directories are returned only with DIRECTORIES, and other entries only with FILES. An
      // entry whose stat failed counts as a file.
      if ((info.IsDirectory() && (file_type_ & DIRECTORIES)) ||
          (!info.IsDirectory() && (file_type_ & FILES))) {
        directory_entries_.push_back(info);
      }
    }
  }
  return root_path_.Append(
      directory_entries_[current_directory_entry_].filename_);
}

FileEnumerator::FileInfo FileEnumerator::GetInfo() const {
  // Before the first Next, or after the end, a default FileInfo is returned.
  if (current_directory_entry_ >= directory_entries_.size())
    return FileInfo();
  return directory_entries_[current_directory_entry_];
}

bool FileEnumerator::ShouldSkip(const FilePath& path) {
  FilePath::StringType basename = path.BaseName().value();
  return basename == "." ||
         (basename == ".." && !(INCLUDE_DOT_DOT & file_type_));
}

bool FileEnumerator::IsPatternMatched(const FilePath& path) const {
  // FNM_NOESCAPE makes a backslash in the pattern an ordinary character. The pattern is matched
  // against the bare entry name.
  return pattern_.empty() ||
         fnmatch(pattern_.c_str(), path.value().c_str(), FNM_NOESCAPE) == 0;
}

// static
bool FileEnumerator::ReadDirectory(std::vector<FileInfo>* entries,
                                   const FilePath& source,
                                   bool show_links) {
  DIR* dir = opendir(source.value().c_str());
  if (!dir)
    return false;
  struct dirent* dent;
  // readdir also yields "." and ".."; Next drops them through ShouldSkip.
  while ((dent = readdir(dir)) != nullptr) {
    FileInfo info;
    info.filename_ = FilePath(dent->d_name);
    FilePath full_name = source.Append(dent->d_name);
    // With SHOW_SYM_LINKS, lstat describes a link itself; otherwise stat follows the link to its
    // target.
    int ret = show_links ? lstat(full_name.value().c_str(), &info.stat_)
                         : stat(full_name.value().c_str(), &info.stat_);
    if (ret < 0) {
      // A broken link: report it as a plain entry.
      memset(&info.stat_, 0, sizeof(info.stat_));
    }
    entries->push_back(info);
  }
  closedir(dir);
  return true;
}

}  // namespace base
