/*
 * Answers path lookups by key. Get treats DIR_CURRENT as the process working directory, then
 * consults a process-wide override map guarded by a mutex, and only then derives the path from
 * /proc/self/exe, the temp directory or the home directory. Overrides are made absolute before
 * they are stored. ScopedPathOverride sets an override in its constructor and removes it in its
 * destructor.
 */
#include "base/path_service.h"

#include <limits.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "base/files/file_util.h"

namespace base {

namespace {

std::mutex& OverrideLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

std::map<int, FilePath>& Overrides() {
  static std::map<int, FilePath>* overrides = new std::map<int, FilePath>();
  return *overrides;
}

bool GetExePath(FilePath* result) {
  char buffer[PATH_MAX];
  ssize_t count = readlink("/proc/self/exe", buffer, sizeof(buffer));
  // readlink adds no terminating NUL, and a count that fills the whole buffer may mean the target
  // was cut off, so only 1 to PATH_MAX-1 bytes are accepted as a path.
  if (count <= 0 || static_cast<size_t>(count) >= sizeof(buffer))
    return false;
  *result = FilePath(std::string_view(buffer, static_cast<size_t>(count)));
  return true;
}

bool GetOverride(int key, FilePath* path) {
  std::lock_guard<std::mutex> hold(OverrideLock());
  auto it = Overrides().find(key);
  if (it == Overrides().end())
    return false;
  *path = it->second;
  return true;
}

}  // namespace

// static
bool PathService::Get(int key, FilePath* result) {
  if (key == DIR_CURRENT)
    return GetCurrentDirectory(result);
  if (GetOverride(key, result))
    return true;
  FilePath path;
  switch (key) {
    case FILE_EXE:
    case FILE_MODULE:
      // FILE_MODULE with no override of its own follows an override of FILE_EXE; otherwise both
      // come from /proc/self/exe.
      if (key == FILE_MODULE && GetOverride(FILE_EXE, result))
        return true;
      if (!GetExePath(&path))
        return false;
      break;
    case DIR_EXE:
    case DIR_MODULE: {
      FilePath exe;
      // An override of FILE_EXE moves these directories too unless they have their own: FILE_EXE
      // set to /opt/x/bin/app gives /opt/x/bin.
      if (!GetOverride(FILE_EXE, &exe) && !GetExePath(&exe))
        return false;
      path = exe.DirName();
      break;
    }
    case DIR_TEMP:
      if (!GetTempDir(&path))
        return false;
      break;
    case DIR_HOME:
      path = GetHomeDir();
      break;
    default:
      return false;
  }
  *result = path;
  return true;
}

// static
FilePath PathService::CheckedGet(int key) {
  FilePath path;
  Get(key, &path);
  return path;
}

// static
bool PathService::Override(int key, const FilePath& path) {
  return OverrideAndCreateIfNeeded(key, path, false, true);
}

// static
bool PathService::OverrideAndCreateIfNeeded(int key,
                                            const FilePath& path,
                                            bool is_absolute,
                                            bool create) {
  FilePath file_path = path;
  // Directory keys must name an existing directory.
  const bool is_file_key = key == FILE_EXE || key == FILE_MODULE;
  if (create && !is_file_key && !DirectoryExists(file_path) &&
      !CreateDirectory(file_path)) {
    return false;
  }
  if (!is_absolute && !file_path.IsAbsolute()) {
    FilePath made_absolute = MakeAbsoluteFilePath(file_path);
    // An empty result means the path could not be resolved, for instance because it does not
    // exist, so it is joined onto the current directory instead.
    if (made_absolute.empty()) {
      FilePath current;
      if (!GetCurrentDirectory(&current))
        return false;
      made_absolute = current.Append(file_path);
    }
    file_path = made_absolute;
  }
  // DIR_CURRENT is never put in the map, since Get answers it from the working directory first;
  // overriding it changes the working directory directly.
  if (key == DIR_CURRENT)
    return SetCurrentDirectory(file_path);
  std::lock_guard<std::mutex> hold(OverrideLock());
  Overrides()[key] = file_path;
  return true;
}

// static
bool PathService::RemoveOverride(int key) {
  std::lock_guard<std::mutex> hold(OverrideLock());
  return Overrides().erase(key) > 0;
}

ScopedPathOverride::ScopedPathOverride(int key, const FilePath& path)
    : key_(key) {
  PathService::Override(key, path);
}

ScopedPathOverride::~ScopedPathOverride() {
  PathService::RemoveOverride(key_);
}

}  // namespace base
