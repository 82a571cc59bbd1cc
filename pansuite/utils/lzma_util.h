// Extraction of a 7z archive (the program archive) into a directory.
//
// The 7z format is read by libarchive, which decodes as a stream: every
// entry's bytes are written as they come, so no block buffer is held in
// memory. Archives with a filter over PPMd, whose ends libarchive's own
// filters lose, are written item by item from the headers instead, their
// data decoded by the archive engine's folder reader. The item list (stored
// names, deletion marks) is read from the headers by the archive engine's
// header reader. Each file is written under a temporary name in its folder and
// takes its own name when complete; the temporary files a killed setup left in
// a folder are removed when the next extraction writes a file there.

#ifndef PANSUITE_UTILS_LZMA_UTIL_H_
#define PANSUITE_UTILS_LZMA_UTIL_H_

#include <stdint.h>

#include <sys/types.h>
#include <time.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "components/archive/engine/archive_layout.h"

struct archive;
struct archive_entry;

namespace installer {

// The result for every failure of the archive as a whole: no archive open,
// headers that cannot be read, an entry that cannot be decoded, an entry
// without a name, an entry name that leaves the output directory.
inline constexpr uint32_t kArchiveInvalid = 6;

// Unpacks `archive_path` into `output_dir`, which the caller has created.
// Returns 0 on success, kArchiveInvalid for a bad archive, and otherwise the
// system error number (errno) of the failed step: opening the archive, or
// creating, writing, dating or closing an output file. Files written before
// a failure stay where they are.
uint32_t ExtractArchive(const base::FilePath& archive_path,
                        const base::FilePath& output_dir);

// One archive, open from Open until Close (or destruction).
class LzmaArchive {
 public:
  LzmaArchive();
  ~LzmaArchive();
  LzmaArchive(const LzmaArchive&) = delete;
  LzmaArchive& operator=(const LzmaArchive&) = delete;

  // Opens `archive_path` for reading, closing any archive open before.
  // Returns 0 or the system error number.
  uint32_t Open(const base::FilePath& archive_path);

  // Writes every entry, in archive order, under `output_dir`; headers that
  // cannot be read and an entry without a name fail with kArchiveInvalid
  // before anything is written. Directory
  // entries are created (a failure there does not stop the extraction);
  // files are created or replaced, written and given the archive's
  // modification time. Entry names are relative: an absolute name or one
  // with a ".." component stops the extraction with kArchiveInvalid before
  // anything is written for it. No symbolic link below `output_dir` is
  // followed, and none is created: a link entry becomes a file holding the
  // link's text.
  uint32_t UnpackTo(const base::FilePath& output_dir);

  void Close();

  // Creates `directory` with every missing parent, at most once per
  // object; a directory that exists already counts as created. Below the
  // output directory of the running UnpackTo, no symbolic link is followed.
  bool CreateDirectoryOnce(const base::FilePath& directory);

 private:
  // Writes the entries of `reader`, whose item list is `items`.
  uint32_t UnpackEntries(struct archive* reader,
                         const std::vector<sevenzip::ItemLayout>& items);
  uint32_t WriteEntry(struct archive* reader,
                      struct archive_entry* entry,
                      const std::vector<std::string>& parts);
  // Writes every item of `layout` from the data of `stream`, decoded by
  // the engine's folder reader: for archives libarchive cannot unpack.
  uint32_t UnpackLayout(const sevenzip::ArchiveLayout& layout,
                        sevenzip::VolumeStream* stream);
  // Writes the file `parts` below the output directory with `mode` and,
  // when given, `mtime`; `write_data` writes its bytes to the descriptor
  // it is given and returns 0 or the result, having logged the failure.
  uint32_t WriteFile(const std::vector<std::string>& parts,
                     mode_t mode,
                     const struct timespec* mtime,
                     const std::function<uint32_t(int fd)>& write_data);
  // Opens the output directory for the running UnpackTo.
  void OpenOutputDir(const base::FilePath& output_dir);
  // The path of `parts` below the output directory.
  base::FilePath PathOf(const std::vector<std::string>& parts);
  // Opens the directory `parts` (relative to the output directory) without
  // following links, creating it when `create` is set. -1 with errno set
  // on failure.
  int OpenOutputSubdir(const std::vector<std::string>& parts,
                       size_t count,
                       bool create);

  // The open archive; -1 when none.
  int archive_fd_ = -1;
  // During UnpackTo: the output directory and an open handle to it.
  base::FilePath output_dir_;
  int output_dir_fd_ = -1;
  // Why the output directory could not be opened.
  int output_dir_error_ = 0;
  // Every directory this object has created.
  std::set<base::FilePath> directories_created_;
  // Every folder whose leftover temporary files this object has removed.
  std::set<base::FilePath> folders_swept_;
};

}  // namespace installer

#endif  // PANSUITE_UTILS_LZMA_UTIL_H_
