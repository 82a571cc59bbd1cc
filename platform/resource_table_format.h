#ifndef PLATFORM_RESOURCE_TABLE_FORMAT_H_
#define PLATFORM_RESOURCE_TABLE_FORMAT_H_

#include <stdint.h>

// The byte layout of a resource table, shared by the resource compiler
// (which writes it) and the resource reader. All numbers little-endian.
//
//   header   magic "QVRSRC1\0" (8), entry count (u32), reserved (u32)
//   entries  entry count x 32 bytes, in enumeration order:
//              type key (u32), name key (u32), flags (u16), language (u16),
//              reserved (u32), data offset (u64), data size (u64)
//            A key is the number itself, or (flag set) the offset of a
//            text: its length in UTF-16 units (u16), then the units.
//   texts    2-aligned
//   data     each resource 16-aligned
// Offsets count from the start of the table.
//
// Linked into a program, the table is the descriptor of an ELF note named
// "QVRSRC" of type kResourceNoteType. Attached to a file, it is followed by
// a 24-byte trailer at the very end of the file: the table's offset in the
// file (u64), its size (u64) and the magic "QVRSRCT1".
namespace platform::resource_format {

inline constexpr char kTableMagic[8] = {'Q', 'V', 'R', 'S', 'R', 'C', '1', 0};
inline constexpr char kTrailerMagic[8] = {'Q', 'V', 'R', 'S',
                                          'R', 'C', 'T', '1'};
inline constexpr char kNoteName[] = "QVRSRC";
inline constexpr uint32_t kResourceNoteType = 0x51565253;  // "SRVQ"

inline constexpr uint32_t kHeaderSize = 16;
inline constexpr uint32_t kEntrySize = 32;
inline constexpr uint32_t kTrailerSize = 24;
inline constexpr uint32_t kDataAlignment = 16;

inline constexpr uint16_t kTypeIsText = 1;
inline constexpr uint16_t kNameIsText = 2;

}  // namespace platform::resource_format

#endif  // PLATFORM_RESOURCE_TABLE_FORMAT_H_
