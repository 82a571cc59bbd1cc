// The ".rz2" patch file, as the patch applier reads it and the patch-writing
// tool writes it.
//
// A file is a 12-byte head of three little-endian u32 (kPatchMagic, the
// version it brings as PackVersion() packs it, 0) followed by one bzip2
// stream of records, one after the other. A record is its tag (kSectionModify
// or kSectionAdd), the length a modified file is cut to, the name's length
// (its NUL included), the name (relative to the game root, "/" separators,
// ending in a NUL), the data's length and the data. The data of an ADDF
// record is the file's content; that of a MODI record is a chunk list: u32
// gap, u32 length and that many bytes per chunk, each gap counted from the
// end of the chunk before.

#ifndef LAUNCHER_RZ2_FORMAT_H_
#define LAUNCHER_RZ2_FORMAT_H_

#include <cstdint>

// The head word and the record tags.
inline constexpr uint32_t kPatchMagic = 0x525A425A;     // "ZBZR"
inline constexpr uint32_t kSectionModify = 0x4D4F4449;  // "IDOM"
inline constexpr uint32_t kSectionAdd = 0x41444446;     // "FDDA"

// One record as it lies in memory once read: `name` holds name_len bytes
// ending in a NUL, followed by the u32 data length and the data.
struct UpdateSec {
  uint32_t tag;
  uint32_t new_length;
  uint32_t name_len;
  char name[1];
};

#endif  // LAUNCHER_RZ2_FORMAT_H_
