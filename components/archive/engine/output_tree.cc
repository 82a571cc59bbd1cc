#include "components/archive/engine/output_tree.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// Creates the directories of `path` one by one (an ordinary mkdir -p).
bool MakeDirectories(const std::string& path) {
  if (path.empty())
    return false;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/')
      continue;
    std::string prefix = path.substr(0, pos);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

}  // namespace

bool SplitItemPath(std::string_view name, std::vector<std::string>* parts) {
  parts->clear();
  if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
    return false;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') ||
       (name[0] >= 'a' && name[0] <= 'z'))) {
    return false;
  }
  size_t start = 0;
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

OutputTree::PendingFile::~PendingFile() {
  if (fd_ >= 0) {
    close(fd_);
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
    ssize_t written = pwrite(fd_, bytes, size, offset);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return Fail(errno, "cannot write", display_, error);
    }
    bytes += written;
    offset += written;
    size -= static_cast<size_t>(written);
  }
  return kOk;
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
  if (cached_fd_ >= 0 && cached_parts_.size() == count &&
      std::equal(cached_parts_.begin(), cached_parts_.end(), parts.begin())) {
    return dup(cached_fd_);
  }
  int fd = dup(root_fd_);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    const char* part = parts[i].c_str();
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
  int dir_fd =
      OpenDirectory(parts, parts.size() - 1, /*create=*/true, &result, error);
  if (dir_fd < 0)
    return result;
  file->dir_fd_ = dir_fd;
  file->name_ = parts.back();
  file->display_ = JoinParts(parts, parts.size());
  const mode_t perm = (mode & 0777) ? (mode & 0777) : 0644;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char temp[64];
    snprintf(temp, sizeof(temp), ".7za-%d-%u.tmp", static_cast<int>(getpid()),
             temp_counter_++);
    file->temp_name_ = temp;
    file->fd_ = openat(dir_fd, temp,
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       perm | S_IWUSR);
    if (file->fd_ >= 0 || errno != EEXIST)
      break;
  }
  if (file->fd_ < 0)
    return Fail(errno, "cannot create", file->display_, error);
  return kOk;
}

Result OutputTree::Commit(PendingFile* file,
                          bool has_mtime,
                          const timespec& mtime,
                          std::string* error) {
  if (has_mtime) {
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    futimens(file->fd_, times);
  }
  int fd = file->fd_;
  file->fd_ = -1;
  if (close(fd) != 0) {
    int saved = errno;
    unlinkat(file->dir_fd_, file->temp_name_.c_str(), 0);
    return Fail(saved, "cannot write", file->display_, error);
  }
  const unsigned flags = mode_ == kOverwriteAll ? 0 : RENAME_NOREPLACE;
  if (renameat2(file->dir_fd_, file->temp_name_.c_str(), file->dir_fd_,
                file->name_.c_str(), flags) != 0) {
    int saved = errno;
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
  unlinkat(file->dir_fd_, file->temp_name_.c_str(), 0);
}

Result OutputTree::FinishDirectories(std::string* error) {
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
