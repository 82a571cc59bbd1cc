#ifndef COMPONENTS_ARCHIVE_ENGINE_FOLDER_READER_H_
#define COMPONENTS_ARCHIVE_ENGINE_FOLDER_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "components/archive/engine/archive_layout.h"

namespace sevenzip {

class VolumeStream;

// Reads the unpacked data of one folder from its start, in order.
//
// A chain that liblzma decodes reads the packed stream directly. PPMd, which
// liblzma lacks, is decoded by libarchive's 7z reader from an archive of that
// one coder made up here around the folder's packed stream (so no filter of
// libarchive's own runs); its output goes on through the filters of the
// chain, in liblzma, as the stored chunks of an LZMA2 stream.
class FolderReader {
 public:
  FolderReader();
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // Prepares to read `folder` of the archive in `stream`, which must outlive
  // this object. False with `*error` set when the chain cannot be decoded.
  bool Open(VolumeStream* stream,
            const FolderLayout& folder,
            std::string* error);

  // Fills `size` bytes at `out` with the next unpacked bytes. False with
  // `*error` set when the data is damaged or ends early.
  bool Read(uint8_t* out, size_t size, std::string* error);

 private:
  class PpmdSource;

  // Makes the next input of the chain available; false on a read failure.
  bool FillInput(std::string* error);

  VolumeStream* stream_ = nullptr;
  int64_t pack_offset_ = 0;
  uint64_t pack_size_ = 0;
  uint64_t packed_read_ = 0;
  std::unique_ptr<PpmdSource> ppmd_;  // Set for a PPMd chain.
  struct ChainState;
  std::unique_ptr<ChainState> chain_;
};

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_FOLDER_READER_H_
