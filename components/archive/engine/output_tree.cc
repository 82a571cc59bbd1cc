/*
 * Writes extracted items under a root directory, reaching each directory through descriptors
 * walked from the root one name at a time, and caches the last directory reached. A file is
 * written through a PendingFile, created unnamed where the file system allows and under a
 * temporary name otherwise. It takes its real name only in Commit, by a link or a rename that
 * replaces an old file only in kOverwriteAll; Abandon or the PendingFile's destructor removes an
 * uncommitted file. Temporary names carry the writer's pid and start time, so a later extraction
 * can remove those left by writers that no longer run. Directory times are collected and set by
 * FinishDirectories, once the files are in place.
 */
#include "components/archive/engine/output_tree.h"
#include "base/posix/eintr_wrapper.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace sevenzip {

namespace {

Result ResultFromErrno(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    default:
      return kWriteFailed;
  }
}

std::string JoinParts(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) {
    if (i)
      path += '/';
    path += parts[i];
  }
  return path;
}

Result Fail(int error_number,
            const std::string& what,
            const std::string& path,
            std::string* error) {
  *error = what + " " + path + ": " + strerror(error_number);
  return ResultFromErrno(error_number);
}

constexpr char kTemporaryPrefix[] = ".7za-";
constexpr char kTemporarySuffix[] = ".tmp";

// Gives the unnamed file `fd` the name `name` in `dir_fd`.
bool LinkUnnamedFile(int fd, int dir_fd, const std::string& name) {
  // AT_EMPTY_PATH links the descriptor itself; EEXIST means the name is taken and is returned at
  // once.
  if (linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  // Without the right to link by descriptor: through its /proc name.
  char path[64];
  snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, path, dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Creates the directories of `path` one by one (an ordinary mkdir -p).
bool MakeDirectories(const std::string& path) {
  if (path.empty())
    return false;
  // Each '/' ends a prefix to create: for "a/b/c" these are "a", "a/b", then "a/b/c". An existing
  // entry is taken as already made.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/')
      continue;
    std::string prefix = path.substr(0, pos);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

// When the process `pid` started, in clock ticks since boot (field 22 of
// its /proc stat line); 0 when it does not run or cannot be read.
unsigned long long ProcessStartTicks(pid_t pid) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char line[1024];
  // The stat line is read in one call of at most 1023 bytes, then terminated for the string
  // searches below.
  ssize_t size = HANDLE_EINTR(read(fd, line, sizeof(line) - 1));
  close(fd);
  if (size <= 0)
    return 0;
  line[size] = '\0';
  // The command name, in parentheses, may hold spaces: count the fields
  // after its last ')', which ends field 2.
  const char* p = strrchr(line, ')');
  if (!p)
    return 0;
  for (int field = 3; field <= 22; ++field) {  // to the space before it
    p = strchr(p + 1, ' ');
    if (!p)
      return 0;
  }
  return strtoull(p + 1, nullptr, 10);
}

// Whether the writer of a temporary file, the process `pid` that started at
// `start` ticks (0: unknown), still runs.
bool WriterRuns(pid_t pid, unsigned long long start) {
  // Without a start time, only existence is checked: this process counts as running, and any other
  // pid counts as running unless kill reports ESRCH, so EPERM still counts as running.
  if (start == 0)
    return pid == getpid() || !(kill(pid, 0) != 0 && errno == ESRCH);
  // With a start time, a pid reused by a later process has a different start time and so counts as
  // gone.
  return ProcessStartTicks(pid) == start;
}

}  // namespace

bool SplitItemPath(std::string_view name, std::vector<std::string>* parts) {
  parts->clear();
  // Absolute names with either slash are refused, as are drive-letter names such as "C:x" below.
  if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
    return false;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') ||
       (name[0] >= 'a' && name[0] <= 'z'))) {
    return false;
  }
  size_t start = 0;
  // Both slashes split the name, and empty and "." parts are dropped: "a//./b\\c" gives a, b, c,
  // while "" or "." gives no parts and returns true. Any ".." part refuses the whole name.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos)
      end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..")
      return false;
    if (!part.empty() && part != ".")
      parts->emplace_back(part);
    start = end + 1;
  }
  return true;
}

// The descriptor of an uncommitted file is closed here; an unnamed file vanishes with it, and a
// temporary name is removed.
OutputTree::PendingFile::~PendingFile() {
  if (fd_ >= 0) {
    close(fd_);
    if (!temp_name_.empty())
      unlinkat(dir_fd_, temp_name_.c_str(), 0);
  }
  if (dir_fd_ >= 0)
    close(dir_fd_);
}

Result OutputTree::PendingFile::Write(int64_t offset,
                                      const void* data,
                                      size_t size,
                                      std::string* error) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // pwrite may write less than asked; the loop goes on from where it stopped, and EINTR is
    // retried.
    ssize_t written = HANDLE_EINTR(pwrite(fd_, bytes, size, offset));
    if (written < 0) {
      return Fail(errno, "cannot write", display_, error);
    }
    bytes += written;
    offset += written;
    size -= static_cast<size_t>(written);
  }
  return kOk;
}

std::string TemporaryFileName(std::string_view prefix, unsigned counter) {
  // Computed once per process, so every name this process makes carries the same pid and start
  // ticks, e.g. ".7za-1234-56789-0.tmp".
  static const unsigned long long start = ProcessStartTicks(getpid());
  return std::string(prefix) + std::to_string(getpid()) + "-" +
         std::to_string(start) + "-" + std::to_string(counter) +
         kTemporarySuffix;
}

void RemoveStaleTemporaryFiles(int dir_fd, std::string_view prefix) {
  // A new descriptor of the same directory, since fdopendir takes it over and closedir closes it,
  // which leaves `dir_fd` open for the caller.
  int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  const std::string_view suffix = kTemporarySuffix;
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    // "<pid>-<start>-<n>", or "<pid>-<n>" from before start times.
    std::vector<unsigned long long> fields;
    const char* p = entry->d_name + prefix.size();
    const char* const end = entry->d_name + name.size() - suffix.size();
    // Reads numbers separated by '-' up to the suffix; at most four are collected, so a name with
    // too many is rejected below rather than read on.
    while (p < end && fields.size() < 4) {
      char* next = nullptr;
      errno = 0;
      fields.push_back(strtoull(p, &next, 10));
      if (next == p || errno != 0 || (next != end && *next != '-'))
        break;
      p = next + (next == end ? 0 : 1);
    }
    // Accepted: the whole middle parsed, two or three numbers, and a pid in range. "1234-5" has no
    // start time, so WriterRuns checks only that pid 1234 exists.
    if (p != end || fields.size() < 2 || fields.size() > 3 || fields[0] == 0 ||
        fields[0] > INT_MAX) {
      continue;  // not a name of ours
    }
    if (WriterRuns(static_cast<pid_t>(fields[0]),
                   fields.size() == 3 ? fields[1] : 0)) {
      continue;
    }
    // Names are collected first and removed after the scan, so readdir never walks a directory
    // that is being changed.
    stale.emplace_back(name);
  }
  for (const std::string& name : stale)
    unlinkat(dirfd(dir), name.c_str(), 0);
  closedir(dir);
}

OutputTree::OutputTree() = default;

OutputTree::~OutputTree() {
  if (cached_fd_ >= 0)
    close(cached_fd_);
  if (root_fd_ >= 0)
    close(root_fd_);
}

Result OutputTree::Open(const std::string& dir,
                        OverwriteMode mode,
                        std::string* error) {
  mode_ = mode;
  // A failure here is left for the open below to report.
  MakeDirectories(dir);
  root_fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd_ < 0) {
    *error = "cannot open output directory " + dir + ": " + strerror(errno);
    return ResultFromErrno(errno);
  }
  return kOk;
}

int OutputTree::OpenDirectory(const std::vector<std::string>& parts,
                              size_t count,
                              bool create,
                              Result* result,
                              std::string* error) {
  // A hit hands back a duplicate: the caller always owns and closes what it gets, while the cache
  // keeps its own descriptor.
  if (cached_fd_ >= 0 && cached_parts_.size() == count &&
      std::equal(cached_parts_.begin(), cached_parts_.end(), parts.begin())) {
    return dup(cached_fd_);
  }
  // Each name is opened relative to the one before, starting from a duplicate of the root; a
  // failed dup skips the loop and is reported after it.
  int fd = dup(root_fd_);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    const char* part = parts[i].c_str();
    // An existing entry is accepted here; if it is not a directory, the O_DIRECTORY open below
    // fails.
    if (create && mkdirat(fd, part, 0755) != 0 && errno != EEXIST) {
      *result = Fail(errno, "cannot create directory", JoinParts(parts, i + 1),
                     error);
      close(fd);
      return -1;
    }
    // A link here was made by the user (the archive makes none): followed.
    int next = openat(fd, part, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      *result =
          Fail(errno, "cannot open directory", JoinParts(parts, i + 1), error);
      close(fd);
      return -1;
    }
    close(fd);
    fd = next;
  }
  if (fd < 0) {
    *result =
        Fail(errno, "cannot open directory", JoinParts(parts, count), error);
    return -1;
  }
  if (cached_fd_ >= 0)
    close(cached_fd_);
  cached_fd_ = dup(fd);
  cached_parts_.assign(parts.begin(), parts.begin() + count);
  return fd;
}

Result OutputTree::MakeDirectory(const std::vector<std::string>& parts,
                                 bool has_mtime,
                                 const timespec& mtime,
                                 std::string* error) {
  if (parts.empty())
    return kOk;
  Result result = kOk;
  int fd = OpenDirectory(parts, parts.size(), /*create=*/true, &result, error);
  if (fd < 0)
    return result;
  close(fd);
  if (has_mtime)
    directory_times_.push_back({parts, mtime});
  return kOk;
}

Result OutputTree::BeginFile(const std::vector<std::string>& parts,
                             uint32_t mode,
                             PendingFile* file,
                             std::string* error) {
  Result result = kOk;
  // `parts` must hold at least the file's name; its directories are created as needed.
  int dir_fd =
      OpenDirectory(parts, parts.size() - 1, /*create=*/true, &result, error);
  if (dir_fd < 0)
    return result;
  file->dir_fd_ = dir_fd;
  file->name_ = parts.back();
  file->display_ = JoinParts(parts, parts.size());
  // Runs once per directory path for this tree, tracked in swept_.
  SweepStaleTemporaryFiles(dir_fd, JoinParts(parts, parts.size() - 1));
  // Only permission bits are kept; mode 0 becomes 0644, and the owner's write bit is always added.
  const mode_t perm = (mode & 0777) ? (mode & 0777) : 0644;
  // A file without a name until Commit: whatever ends the process before
  // that, nothing of it stays in the directory.
  file->fd_ =
      openat(dir_fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, perm | S_IWUSR);
  if (file->fd_ >= 0)
    return kOk;
  // Only these errors fall back to a named temporary file; any other fails the item.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return Fail(errno, "cannot create", file->display_, error);
  // File systems without unnamed files: a temporary name, which the next
  // extraction into this directory removes should this process be killed.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // O_EXCL with O_NOFOLLOW opens no existing file or link of that name; on EEXIST the counter
    // gives the next name, for up to 100 tries.
    file->temp_name_ = NextTemporaryName();
    file->fd_ = openat(dir_fd, file->temp_name_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       perm | S_IWUSR);
    if (file->fd_ >= 0 || errno != EEXIST)
      break;
  }
  if (file->fd_ < 0) {
    file->temp_name_.clear();
    return Fail(errno, "cannot create", file->display_, error);
  }
  return kOk;
}

std::string OutputTree::NextTemporaryName() {
  return TemporaryFileName(kTemporaryPrefix, temp_counter_++);
}

void OutputTree::SweepStaleTemporaryFiles(int dir_fd, const std::string& key) {
  if (swept_.insert(key).second)
    RemoveStaleTemporaryFiles(dir_fd, kTemporaryPrefix);
}

Result OutputTree::Commit(PendingFile* file,
                          bool has_mtime,
                          const timespec& mtime,
                          std::string* error) {
  if (has_mtime) {
    // The access time is left alone; only the modification time is set, before the file gets its
    // name.
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    futimens(file->fd_, times);
  }
  if (file->temp_name_.empty()) {
    // The unnamed file gets its real name at once when nothing may be
    // replaced, else a temporary one to be renamed over the old file.
    const std::string link_name =
        mode_ == kOverwriteAll ? NextTemporaryName() : file->name_;
    if (!LinkUnnamedFile(file->fd_, file->dir_fd_, link_name)) {
      int saved = errno;
      close(file->fd_);
      file->fd_ = -1;
      // EEXIST means an existing target only when overwriting was not asked for; in kOverwriteAll
      // it came from the temporary name.
      if (saved == EEXIST && mode_ != kOverwriteAll) {
        *error = file->display_ + " already exists";
        return kTargetExists;
      }
      return Fail(saved, "cannot create", file->display_, error);
    }
    if (mode_ != kOverwriteAll) {
      int fd = file->fd_;
      file->fd_ = -1;
      // Close can still fail; the name just given is then removed again.
      if (close(fd) != 0) {
        int saved = errno;
        unlinkat(file->dir_fd_, file->name_.c_str(), 0);
        return Fail(saved, "cannot write", file->display_, error);
      }
      return kOk;
    }
    file->temp_name_ = link_name;
  }
  int fd = file->fd_;
  file->fd_ = -1;
  if (close(fd) != 0) {
    int saved = errno;
    unlinkat(file->dir_fd_, file->temp_name_.c_str(), 0);
    return Fail(saved, "cannot write", file->display_, error);
  }
  // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing a file that appeared
  // in the meantime.
  const unsigned flags = mode_ == kOverwriteAll ? 0 : RENAME_NOREPLACE;
  if (renameat2(file->dir_fd_, file->temp_name_.c_str(), file->dir_fd_,
                file->name_.c_str(), flags) != 0) {
    int saved = errno;
    // The temporary name is removed on every failed rename, so no temporary file stays behind.
    unlinkat(file->dir_fd_, file->temp_name_.c_str(), 0);
    if (saved == EEXIST && mode_ != kOverwriteAll) {
      *error = file->display_ + " already exists";
      return kTargetExists;
    }
    return Fail(saved, "cannot replace", file->display_, error);
  }
  return kOk;
}

void OutputTree::Abandon(PendingFile* file) {
  if (file->fd_ < 0)
    return;
  close(file->fd_);
  file->fd_ = -1;
  if (!file->temp_name_.empty())
    unlinkat(file->dir_fd_, file->temp_name_.c_str(), 0);
}

Result OutputTree::FinishDirectories(std::string* error) {
  // Each directory is opened again by its parts without creating; one removed in the meantime ends
  // the loop with an error, leaving later directories' times unset.
  for (const DirectoryTime& entry : directory_times_) {
    Result result = kOk;
    int fd = OpenDirectory(entry.parts, entry.parts.size(), /*create=*/false,
                           &result, error);
    if (fd < 0)
      return result;
    const timespec times[2] = {{0, UTIME_OMIT}, entry.mtime};
    futimens(fd, times);
    close(fd);
  }
  return kOk;
}

}  // namespace sevenzip
