/*
 * Reads and writes whole files, creates and deletes directories, copies and moves files, makes
 * temporary files and queries metadata, all through POSIX calls on each FilePath's string. Reads
 * and writes retry on EINTR through HANDLE_EINTR. Every write goes through WriteAll, which loops
 * until all bytes are written. Descriptors are opened close-on-exec, and those opened inside a
 * function are closed before it returns. Recursive deletion and the emptiness check list entries
 * with FileEnumerator, and the temporary-file helpers build their names under GetTempDir.
 */
#include "base/files/file_util.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "base/files/file_enumerator.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"

namespace base {

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  size_t written = 0;
  // write may accept fewer bytes than asked, so the loop resumes at the first unwritten byte. An
  // error after a partial write returns false, with the earlier bytes already in the file.
  while (written < size) {
    ssize_t rv = HANDLE_EINTR(write(fd, data + written, size - written));
    if (rv < 0) {
      return false;
    }
    written += static_cast<size_t>(rv);
  }
  return true;
}

bool StatPath(const FilePath& path, struct stat* st) {
  return stat(path.value().c_str(), st) == 0;
}

}  // namespace

bool PathExists(const FilePath& path) {
  return access(path.value().c_str(), F_OK) == 0;
}

bool PathIsWritable(const FilePath& path) {
  return access(path.value().c_str(), W_OK) == 0;
}

bool DirectoryExists(const FilePath& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool IsDirectoryEmpty(const FilePath& dir_path) {
  FileEnumerator files(dir_path, false,
                       FileEnumerator::FILES | FileEnumerator::DIRECTORIES);
  // An empty path from Next() means no entry was returned, so a directory that cannot be listed
  // also counts as empty.
  return files.Next().empty();
}

bool ReadFileToStringWithMaxSize(const FilePath& path,
                                 std::string* contents,
                                 size_t max_size) {
  if (contents)
    contents->clear();
  int fd = open(path.value().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st;
  // A directory can be opened read-only, so it is rejected here rather than left to fail in read.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  std::string local;
  // With null |contents| the bytes go to a local string, so the call still reports whether the
  // file reads without error and fits in |max_size|.
  std::string* out = contents ? contents : &local;
  char buffer[1 << 16];
  size_t total = 0;
  bool ok = true;
  for (;;) {
    ssize_t rv = HANDLE_EINTR(read(fd, buffer, sizeof(buffer)));
    if (rv < 0) {
      ok = false;
      break;
    }
    if (rv == 0)
      break;
    size_t got = static_cast<size_t>(rv);
    // Going past the limit keeps exactly |max_size| bytes and fails: a 10-byte file with max_size
    // 4 leaves the first 4 bytes and returns false. A file of exactly |max_size| bytes succeeds,
    // because the next read returns 0.
    if (total + got > max_size) {
      out->append(buffer, max_size - total);
      ok = false;
      break;
    }
    out->append(buffer, got);
    total += got;
  }
  close(fd);
  return ok;
}

bool ReadFileToString(const FilePath& path, std::string* contents) {
  return ReadFileToStringWithMaxSize(path, contents,
                                     std::numeric_limits<size_t>::max());
}

bool ReadFileToString(const FilePath& path,
                      std::string* contents,
                      size_t max_size) {
  return ReadFileToStringWithMaxSize(path, contents, max_size);
}

int ReadFile(const FilePath& filename, char* data, int max_size) {
  if (max_size < 0)
    return -1;
  int fd = open(filename.value().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  size_t total = 0;
  // One read may return fewer bytes than asked, so reading repeats until |max_size| or end of
  // file. The count falls below |max_size| only for a shorter file.
  while (total < static_cast<size_t>(max_size)) {
    ssize_t rv = HANDLE_EINTR(
        read(fd, data + total, static_cast<size_t>(max_size) - total));
    if (rv < 0) {
      close(fd);
      return -1;
    }
    if (rv == 0)
      break;
    total += static_cast<size_t>(rv);
  }
  close(fd);
  return static_cast<int>(total);
}

int WriteFile(const FilePath& filename, const char* data, int size) {
  if (size < 0)
    return -1;
  // O_TRUNC empties an existing file first. For a new file, 0666 is narrowed by the process umask.
  int fd = open(filename.value().c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return -1;
  bool ok = WriteAll(fd, data, static_cast<size_t>(size));
  // A failing close is reported too, since a write error can surface only at close.
  if (close(fd) != 0)
    ok = false;
  return ok ? size : -1;
}

bool WriteFile(const FilePath& filename, std::string_view data) {
  int fd = open(filename.value().c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, data.data(), data.size());
  if (close(fd) != 0)
    ok = false;
  return ok;
}

bool AppendToFile(const FilePath& filename, std::string_view data) {
  // Without O_CREAT, a missing file makes this fail instead of being created.
  int fd = open(filename.value().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, data.data(), data.size());
  if (close(fd) != 0)
    ok = false;
  return ok;
}

bool AppendToFile(const FilePath& filename, const char* data, int size) {
  if (size < 0)
    return false;
  return AppendToFile(filename,
                      std::string_view(data, static_cast<size_t>(size)));
}

bool CreateDirectoryAndGetError(const FilePath& full_path, int* error) {
  std::vector<FilePath> subpaths;
  // Collect the missing parents, innermost last.
  FilePath last_path = full_path;
  subpaths.push_back(full_path);
  // DirName stops changing at "/" or ".", which ends the walk: "/a/b" collects "/a/b", "/a" and
  // "/".
  for (FilePath path = full_path.DirName(); path.value() != last_path.value();
       path = path.DirName()) {
    subpaths.push_back(path);
    last_path = path;
  }
  // Walking from the outermost path inward ensures each parent exists before its child is made.
  // 0700 gives owner-only access, still subject to umask.
  for (auto i = subpaths.rbegin(); i != subpaths.rend(); ++i) {
    if (DirectoryExists(*i))
      continue;
    if (mkdir(i->value().c_str(), 0700) == 0)
      continue;
    // errno is saved before DirectoryExists can overwrite it.
    int saved_errno = errno;
    // Another process may have made it meanwhile.
    if (!DirectoryExists(*i)) {
      if (error)
        *error = saved_errno;
      return false;
    }
  }
  return true;
}

bool CreateDirectory(const FilePath& full_path) {
  return CreateDirectoryAndGetError(full_path, nullptr);
}

bool DeleteFile(const FilePath& path) {
  struct stat st;
  // lstat does not follow a final symbolic link, so a link is unlinked rather than its target. A
  // missing path, or a non-directory along the way, counts as already gone.
  if (lstat(path.value().c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR;
  if (S_ISDIR(st.st_mode))
    return rmdir(path.value().c_str()) == 0;
  return unlink(path.value().c_str()) == 0;
}

bool DeletePathRecursively(const FilePath& path) {
  struct stat st;
  if (lstat(path.value().c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISDIR(st.st_mode))
    return unlink(path.value().c_str()) == 0;
  bool success = true;
  // Symbolic links inside are removed, not followed.
  std::vector<FilePath> directories;
  directories.push_back(path);
  FileEnumerator traversal(path, true,
                           FileEnumerator::FILES | FileEnumerator::DIRECTORIES |
                               FileEnumerator::SHOW_SYM_LINKS);
  for (FilePath current = traversal.Next(); !current.empty();
       current = traversal.Next()) {
    // Files and links are unlinked during the walk. Directories are only recorded, since they are
    // not yet empty, and an entry that vanished meanwhile (ENOENT) is not a failure.
    if (traversal.GetInfo().IsDirectory())
      directories.push_back(current);
    else if (unlink(current.value().c_str()) != 0 && errno != ENOENT)
      success = false;
  }
  // |path| was pushed first, so it is removed last, after every directory found below it.
  while (!directories.empty()) {
    if (rmdir(directories.back().value().c_str()) != 0 && errno != ENOENT)
      success = false;
    directories.pop_back();
  }
  return success;
}

bool DeleteFile(const FilePath& path, bool recursive) {
  return recursive ? DeletePathRecursively(path) : DeleteFile(path);
}

bool GetFileSize(const FilePath& file_path, int64_t* file_size) {
  struct stat st;
  if (!StatPath(file_path, &st))
    return false;
  *file_size = st.st_size;
  return true;
}

bool GetCurrentDirectory(FilePath* path) {
  char buffer[PATH_MAX];
  // getcwd fails when the path does not fit in PATH_MAX bytes, and false is returned.
  if (!getcwd(buffer, sizeof(buffer)))
    return false;
  *path = FilePath(buffer);
  return true;
}

bool SetCurrentDirectory(const FilePath& path) {
  return chdir(path.value().c_str()) == 0;
}

bool CopyFile(const FilePath& from_path, const FilePath& to_path) {
  int infile = open(from_path.value().c_str(), O_RDONLY | O_CLOEXEC);
  if (infile < 0)
    return false;
  struct stat st;
  if (fstat(infile, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(infile);
    return false;
  }
  int outfile =
      open(to_path.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
           st.st_mode & 07777);
  if (outfile < 0) {
    close(infile);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    ssize_t rv = HANDLE_EINTR(read(infile, buffer, sizeof(buffer)));
    if (rv < 0) {
      ok = false;
      break;
    }
    if (rv == 0)
      break;
    if (!WriteAll(outfile, buffer, static_cast<size_t>(rv))) {
      ok = false;
      break;
    }
  }
  fchmod(outfile, st.st_mode & 07777);
  if (close(outfile) != 0)
    ok = false;
  close(infile);
  return ok;
}

bool Move(const FilePath& from_path, const FilePath& to_path) {
  if (rename(from_path.value().c_str(), to_path.value().c_str()) == 0)
    return true;
  // EXDEV means the paths are on different file systems. A directory is then refused, anything
  // else is copied and the source deleted. If that delete fails, false is returned and the copy
  // remains.
  if (errno != EXDEV || DirectoryExists(from_path))
    return false;
  if (!CopyFile(from_path, to_path))
    return false;
  return DeleteFile(from_path);
}

bool ReplaceFile(const FilePath& from_path,
                 const FilePath& to_path,
                 int* error) {
  // rename replaces an existing |to_path| in one step; on failure errno is passed back through
  // |error|.
  if (rename(from_path.value().c_str(), to_path.value().c_str()) == 0)
    return true;
  if (error)
    *error = errno;
  return false;
}

FilePath MakeAbsoluteFilePath(const FilePath& input) {
  char full_path[PATH_MAX];
  if (realpath(input.value().c_str(), full_path) == nullptr)
    return FilePath();
  return FilePath(full_path);
}

bool CreateTemporaryDirInDir(const FilePath& base_dir,
                             const std::string& prefix,
                             FilePath* new_dir) {
  std::string tmpl = base_dir.Append(prefix + "XXXXXX").value();
  // mkdtemp replaces the six trailing X characters of |tmpl| in place, so the buffer is passed
  // through data() and then read back as the new name.
  if (!mkdtemp(tmpl.data()))
    return false;
  *new_dir = FilePath(tmpl);
  return true;
}

bool CreateNewTempDirectory(const std::string& prefix,
                            FilePath* new_temp_path) {
  FilePath tmpdir;
  if (!GetTempDir(&tmpdir))
    return false;
  return CreateTemporaryDirInDir(
      tmpdir, prefix.empty() ? std::string("suite_temp_") : prefix,
      new_temp_path);
}

bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file) {
  std::string tmpl = dir.Append("suite_tmp_XXXXXX").value();
  // mkostemp creates and opens the file exclusively, so the name is unique. The descriptor is
  // closed at once and only the name is returned.
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  close(fd);
  *temp_file = FilePath(tmpl);
  return true;
}

bool CreateTemporaryFile(FilePath* path) {
  FilePath directory;
  return GetTempDir(&directory) && CreateTemporaryFileInDir(directory, path);
}

bool GetTempDir(FilePath* path) {
  const char* tmp = getenv("TMPDIR");
  *path = FilePath((tmp && *tmp) ? tmp : "/tmp");
  return true;
}

FilePath GetHomeDir() {
  const char* home_dir = getenv("HOME");
  // An unset or empty HOME falls back to the temporary directory.
  if (home_dir && home_dir[0])
    return FilePath(home_dir);
  FilePath rv;
  if (GetTempDir(&rv))
    return rv;
  return FilePath("/tmp");
}

bool GetFileInfo(const FilePath& file_path, FileInfo* results) {
  struct stat st;
  // stat follows symbolic links, so size, type and times describe the target; the separate lstat
  // only sets is_symbolic_link.
  if (!StatPath(file_path, &st))
    return false;
  struct stat lst;
  results->is_symbolic_link =
      lstat(file_path.value().c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  results->is_directory = S_ISDIR(st.st_mode);
  results->size = st.st_size;
  results->last_modified = Time::FromTimeSpec(st.st_mtim);
  results->last_accessed = Time::FromTimeSpec(st.st_atim);
  results->creation_time = Time::FromTimeSpec(st.st_ctim);
  return true;
}

bool TouchFile(const FilePath& path,
               const Time& last_accessed,
               const Time& last_modified) {
  struct timespec times[2];
  int64_t a = last_accessed.ToInternalValue();
  int64_t m = last_modified.ToInternalValue();
  // Splits a microsecond count with floor division so tv_nsec never goes negative: -1500000 gives
  // seconds -1 and micros -500000, adjusted to -2 and 500000, stored as tv_nsec 500000000.
  auto to_timespec = [](int64_t us, struct timespec* ts) {
    int64_t seconds = us / 1000000;
    int64_t micros = us % 1000000;
    if (micros < 0) {
      --seconds;
      micros += 1000000;
    }
    ts->tv_sec = static_cast<time_t>(seconds);
    ts->tv_nsec = static_cast<long>(micros * 1000);
  };
  to_timespec(a, &times[0]);
  to_timespec(m, &times[1]);
  // Flags 0 follow a symbolic link at |path|, so the target's times change.
  return utimensat(AT_FDCWD, path.value().c_str(), times, 0) == 0;
}

bool SetPosixFilePermissions(const FilePath& path, int mode) {
  return chmod(path.value().c_str(), static_cast<mode_t>(mode)) == 0;
}

bool GetPosixFilePermissions(const FilePath& path, int* mode) {
  struct stat st;
  if (!StatPath(path, &st))
    return false;
  *mode = st.st_mode & 0777;
  return true;
}

FILE* OpenFile(const FilePath& filename, const char* mode) {
  std::string mode_with_e(mode);
  mode_with_e.push_back('e');  // O_CLOEXEC.
  FILE* result;
  do {
    result = fopen(filename.value().c_str(), mode_with_e.c_str());
  } while (!result && errno == EINTR);
  return result;
}

bool CloseFile(FILE* file) {
  // A null FILE* counts as already closed and succeeds.
  if (file == nullptr)
    return true;
  return fclose(file) == 0;
}

}  // namespace base
