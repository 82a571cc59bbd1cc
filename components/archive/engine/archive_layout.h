#ifndef COMPONENTS_ARCHIVE_ENGINE_ARCHIVE_LAYOUT_H_
#define COMPONENTS_ARCHIVE_ENGINE_ARCHIVE_LAYOUT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "components/archive/seven_zip_interface.h"

namespace sevenzip {

class VolumeStream;

// One decoding step of a folder, as liblzma names it.
struct Method {
  enum Kind {
    kCopy,
    kLzma,
    kLzma2,
    kPpmd,  // decoded by libarchive (FolderReader), not liblzma
    kDelta,
    kBcjX86,
    kBcjPpc,
    kBcjIa64,
    kBcjArm,
    kBcjArmThumb,
    kBcjSparc,
    kBcjArm64,
  };
  Kind kind = kCopy;
  std::vector<uint8_t> props;
  // Size of what this step produces.
  uint64_t unpack_size = 0;
};

// A folder whose coders form a single chain from one packed stream to one
// output: the only shape this decoder takes (BCJ2, encryption and the
// methods of neither liblzma nor FolderReader are read by the general reader
// instead).
struct FolderLayout {
  // Outermost step first (the one whose output is the folder's data), the
  // step that reads the packed stream last: the order of a liblzma chain.
  std::vector<Method> chain;
  int64_t pack_offset = 0;  // from the start of the archive
  uint64_t pack_size = 0;
  uint64_t unpack_size = 0;
  // The folder's data is the files' data back to back, in this order.
  size_t first_stream = 0;  // index into ArchiveLayout::streams
  size_t stream_count = 0;
};

// One file's data within a folder.
struct StreamLayout {
  size_t folder = 0;
  uint64_t offset = 0;  // within the folder's data
  uint64_t size = 0;
  bool has_crc = false;
  uint32_t crc = 0;
  size_t item = 0;  // index into ArchiveLayout::items
};

struct ItemLayout {
  std::string name;  // UTF-8, as stored (never normalized)
  bool is_dir = false;
  // Marks a deletion in an update archive: nothing is ever written for it.
  bool is_anti = false;
  bool has_stream = false;  // false: a directory or an empty file
  size_t stream = 0;        // index into ArchiveLayout::streams
  bool has_mtime = false;
  int64_t mtime_sec = 0;
  int32_t mtime_nsec = 0;
  uint32_t perm = 0;  // permission bits the item is written with
};

struct ArchiveLayout {
  // Every item the headers list, in archive order, whatever its coders.
  std::vector<ItemLayout> items;
  // True when every folder is a chain this decoder takes and the items
  // can be written in parallel; `folders`, `streams`, `total_bytes` and the
  // items' stream indices are only filled then. Otherwise the general
  // reader unpacks the data, with the names and flags of `items`.
  bool parallel = false;
  std::vector<FolderLayout> folders;
  std::vector<StreamLayout> streams;
  uint64_t total_bytes = 0;  // data bytes of all files
  // The name of the first method of a folder that no reader here decodes
  // ("Deflate64", "LZMA with lc+lp above 4", ...); empty when every folder
  // can be decoded.
  std::string unsupported_method;
};

// The header's variable-length number `value`, as its bytes: the leading
// one bits of the first byte count the bytes that follow, low bytes first.
std::string HeaderNumber(uint64_t value);
// `value` as `bytes` bytes, low bytes first (the header's fixed-size fields).
std::string LittleEndian(uint64_t value, int bytes);
// The CRC-32 of `data` as the archive records it.
uint32_t Crc32(const std::string& data);

// The error text of ReadArchiveLayout for an archive holding an item
// without a name.
inline constexpr char kNamelessItemError[] = "an item has no name";

// Reads the headers of the 7z archive in `stream` into `*layout`. Every count
// a header gives is bounded by what a real package holds and by the header
// bytes left to describe it (each record takes a least number of bytes), a
// packed header must unpack to at most a fixed multiple of its packed size,
// which its stream must fill exactly, and what the parsed headers take in
// memory, here and in the general reader, is counted before it is allocated
// against a budget of a fixed multiple of the bytes the headers take in the
// archive plus a few MiB: a small damaged header never costs more than a
// bounded multiple of its size. Returns kCannotOpenArchive when `stream` is not
// a 7z archive, kMissingVolume when the headers lie past the end of a volume
// set that lacks its last volumes, kDataError for damaged, truncated or
// contradictory headers, for an empty file whose CRC is not that of nothing,
// and for an item without a name (`*error` is then kNamelessItemError).
Result ReadArchiveLayout(VolumeStream* stream,
                         ArchiveLayout* layout,
                         std::string* error);

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_ARCHIVE_LAYOUT_H_
