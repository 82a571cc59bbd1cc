#ifndef BASE_FILES_FILE_UTIL_H_
#define BASE_FILES_FILE_UTIL_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/time/time.h"

namespace base {

bool PathExists(const FilePath& path);
bool PathIsWritable(const FilePath& path);
bool DirectoryExists(const FilePath& path);
// True when |dir_path| has no entries (or cannot be listed).
bool IsDirectoryEmpty(const FilePath& dir_path);

// Reads the whole file. False on a read error; |contents| (may be null)
// then holds what was read.
bool ReadFileToString(const FilePath& path, std::string* contents);
// As above, stops after |max_size| bytes and returns false when the file is
// longer.
bool ReadFileToStringWithMaxSize(const FilePath& path,
                                 std::string* contents,
                                 size_t max_size);
bool ReadFileToString(const FilePath& path,
                      std::string* contents,
                      size_t max_size);
// Reads up to |max_size| bytes; the count read or -1.
int ReadFile(const FilePath& filename, char* data, int max_size);

// Creates or truncates the file and writes |data|; the count written or -1.
int WriteFile(const FilePath& filename, const char* data, int size);
bool WriteFile(const FilePath& filename, std::string_view data);
// Appends to an existing file.
bool AppendToFile(const FilePath& filename, std::string_view data);
bool AppendToFile(const FilePath& filename, const char* data, int size);

// Creates the directory and its missing parents. True when it exists
// afterwards.
bool CreateDirectory(const FilePath& full_path);
bool CreateDirectoryAndGetError(const FilePath& full_path, int* error);
// Deletes a file or an empty directory. True when the path is gone
// (also when it never existed).
bool DeleteFile(const FilePath& path);
// Deletes a file or a directory with everything below it.
bool DeletePathRecursively(const FilePath& path);
// Chromium's older form: recursive selects DeletePathRecursively.
bool DeleteFile(const FilePath& path, bool recursive);

bool GetFileSize(const FilePath& file_path, int64_t* file_size);
bool GetCurrentDirectory(FilePath* path);
bool SetCurrentDirectory(const FilePath& path);
// Copies a file (contents and permission bits); overwrites |to_path|.
bool CopyFile(const FilePath& from_path, const FilePath& to_path);
// Renames; across file systems copies then deletes.
bool Move(const FilePath& from_path, const FilePath& to_path);
bool ReplaceFile(const FilePath& from_path,
                 const FilePath& to_path,
                 int* error = nullptr);
// The absolute path with symbolic links, "." and ".." resolved; empty when
// the path does not exist.
FilePath MakeAbsoluteFilePath(const FilePath& input);
// Creates a fresh directory "<prefix>XXXXXX" in |base_dir|.
bool CreateTemporaryDirInDir(const FilePath& base_dir,
                             const std::string& prefix,
                             FilePath* new_dir);
bool CreateNewTempDirectory(const std::string& prefix, FilePath* new_temp_path);
// Creates an empty temporary file in |dir|.
bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file);
bool CreateTemporaryFile(FilePath* path);
// $TMPDIR or /tmp.
bool GetTempDir(FilePath* path);
FilePath GetHomeDir();

struct FileInfo {
  int64_t size = 0;
  bool is_directory = false;
  bool is_symbolic_link = false;
  Time last_modified;
  Time last_accessed;
  Time creation_time;
};
bool GetFileInfo(const FilePath& file_path, FileInfo* info);
bool TouchFile(const FilePath& path,
               const Time& last_accessed,
               const Time& last_modified);
bool SetPosixFilePermissions(const FilePath& path, int mode);
bool GetPosixFilePermissions(const FilePath& path, int* mode);

FILE* OpenFile(const FilePath& filename, const char* mode);
bool CloseFile(FILE* file);

}  // namespace base

#endif  // BASE_FILES_FILE_UTIL_H_
