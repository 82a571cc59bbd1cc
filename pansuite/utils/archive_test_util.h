// Archives for the extraction tests, made at test time.

#ifndef PANSUITE_UTILS_ARCHIVE_TEST_UTIL_H_
#define PANSUITE_UTILS_ARCHIVE_TEST_UTIL_H_

#include <filesystem>
#include <string>
#include <vector>

namespace installer_test {

// Lays out, under `dir`, a small tree with the program archive's layout
// (launcher.exe, the workers, the libraries, plugins/ffmpeg/ffmpeg.dll, an
// empty file and an empty folder), with distinct past modification times.
void MakeProgramTree(const std::filesystem::path& dir);

// Packs the contents of `dir` into `archive` with 7zz the way the program
// archive is packed: 7z, LZMA2 behind BCJ, one solid block. False when 7zz
// failed (or is missing).
bool Make7zWith7zz(const std::filesystem::path& dir,
                   const std::filesystem::path& archive);

// One entry of a hand-made archive.
struct Entry {
  enum class Kind { kFile, kDirectory, kSymlink };
  std::string name;
  Kind kind = Kind::kFile;
  std::string data;  // a file's bytes or a link's text
  int mode = 0644;   // a file's permission bits
};

// Writes a 7z archive holding `entries` as given, names included, through
// libarchive's writer. False on failure.
bool Make7zWithEntries(const std::filesystem::path& archive,
                       const std::vector<Entry>& entries);

}  // namespace installer_test

#endif  // PANSUITE_UTILS_ARCHIVE_TEST_UTIL_H_
