/*
 * Reads resource tables out of a file image in memory. It reads every ELF note of the resource
 * type from a 64-bit little-endian program header table, then a table attached before a trailer at
 * the file's end. Each table is bounds-checked and parsed into a temporary list, so a damaged
 * table adds nothing while tables read earlier keep their entries. Multi-byte values are read byte
 * by byte, independent of host byte order and alignment. Entries keep pointers into the image,
 * which must outlive them.
 */
#include "platform/resource_table_reader.h"

#include <elf.h>
#include <string.h>

#include <string>

#include "platform/resource_table_format.h"

namespace platform {

namespace fmt = resource_format;

namespace {

uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ReadU64(const uint8_t* p) {
  return static_cast<uint64_t>(ReadU32(p)) |
         (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

// A key of an entry: a number, or a text at `key` within the table.
bool ReadKey(const uint8_t* table,
             size_t size,
             uint32_t key,
             bool is_text,
             ResourceId* id) {
  // Numeric ids are 16-bit, so a larger stored number rejects the whole table.
  if (!is_text) {
    if (key > 0xFFFF)
      return false;
    *id = ResourceId::FromNumber(static_cast<uint16_t>(key));
    return true;
  }
  // A text starts 2-aligned, with a 2-byte length inside the table. The length test divides rather
  // than multiplies to avoid overflow: with size 40 and key 30, 8 bytes follow the length, so at
  // most 4 units fit.
  if (key % 2 != 0 || key > size || size - key < 2)
    return false;
  uint16_t length = ReadU16(table + key);
  if (length == 0 || (size - key - 2) / 2 < length)
    return false;
  std::u16string text(length, u'\0');
  for (uint16_t i = 0; i < length; ++i)
    text[i] = static_cast<char16_t>(ReadU16(table + key + 2 + 2 * i));
  *id = ResourceId(std::u16string_view(text));
  // A stored text never reads as a number: "#1" stays a text.
  if (id->is_number())
    return false;
  return true;
}

void ParseNotes(const uint8_t* notes,
                size_t size,
                uint64_t align,
                std::vector<ResourceEntry>* entries) {
  // Counts the terminating NUL, as ELF note names do.
  const size_t name_size = sizeof(fmt::kNoteName);
  size_t pos = 0;
  // Each note is a 12-byte header (name size, descriptor size, type), then the name and the
  // descriptor, each padded to align. The mask needs align to be a power of two: namesz 7 with
  // align 4 pads to 8. Any bad size ends the walk but keeps entries already added.
  while (size - pos >= 12) {
    uint32_t namesz = ReadU32(notes + pos);
    uint32_t descsz = ReadU32(notes + pos + 4);
    uint32_t type = ReadU32(notes + pos + 8);
    pos += 12;
    uint64_t name_padded =
        (static_cast<uint64_t>(namesz) + align - 1) & ~(align - 1);
    if (name_padded > size - pos)
      return;
    const uint8_t* name = notes + pos;
    pos += name_padded;
    uint64_t desc_padded =
        (static_cast<uint64_t>(descsz) + align - 1) & ~(align - 1);
    // The unpadded descriptor is checked before parsing and the padded size only before moving on,
    // so a final note without trailing padding is still read.
    if (descsz > size - pos)
      return;
    if (type == fmt::kResourceNoteType && namesz == name_size &&
        memcmp(name, fmt::kNoteName, name_size) == 0) {
      ParseResourceTable(notes + pos, descsz, entries);
    }
    if (desc_padded > size - pos)
      return;
    pos += desc_padded;
  }
}

void ParseElfNotes(const uint8_t* file,
                   size_t size,
                   std::vector<ResourceEntry>* entries) {
  if (size < sizeof(Elf64_Ehdr) || memcmp(file, ELFMAG, SELFMAG) != 0 ||
      file[EI_CLASS] != ELFCLASS64 || file[EI_DATA] != ELFDATA2LSB) {
    return;
  }
  Elf64_Ehdr header;
  memcpy(&header, file, sizeof(header));
  // The division checks that e_phnum headers fit after e_phoff without a multiplication that could
  // overflow.
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > size ||
      (size - header.e_phoff) / sizeof(Elf64_Phdr) < header.e_phnum) {
    return;
  }
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr phdr;
    memcpy(&phdr, file + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(phdr));
    if (phdr.p_type != PT_NOTE || phdr.p_offset > size ||
        phdr.p_filesz > size - phdr.p_offset) {
      continue;
    }
    // Notes in a segment aligned to 8 use 8-byte padding; all others use 4.
    ParseNotes(file + phdr.p_offset, phdr.p_filesz, phdr.p_align == 8 ? 8 : 4,
               entries);
  }
}

}  // namespace

bool ParseResourceTable(const uint8_t* table,
                        size_t size,
                        std::vector<ResourceEntry>* entries) {
  if (size < fmt::kHeaderSize ||
      memcmp(table, fmt::kTableMagic, sizeof(fmt::kTableMagic)) != 0) {
    return false;
  }
  uint32_t count = ReadU32(table + 8);
  // Example: an 80-byte table holds at most (80 - 16) / 32 = 2 entries.
  if ((size - fmt::kHeaderSize) / fmt::kEntrySize < count)
    return false;
  // Entries are gathered here and appended only once all are valid, so a failing entry leaves the
  // caller's list untouched.
  std::vector<ResourceEntry> parsed;
  parsed.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = table + fmt::kHeaderSize + i * fmt::kEntrySize;
    uint16_t flags = ReadU16(e + 8);
    ResourceEntry entry;
    if (!ReadKey(table, size, ReadU32(e), flags & fmt::kTypeIsText,
                 &entry.type) ||
        !ReadKey(table, size, ReadU32(e + 4), flags & fmt::kNameIsText,
                 &entry.name)) {
      return false;
    }
    entry.language = ReadU16(e + 10);
    uint64_t offset = ReadU64(e + 16);
    uint64_t data_size = ReadU64(e + 24);
    // The data size must also fit the 32-bit size field of ResourceEntry.
    if (offset > size || data_size > size - offset || data_size > UINT32_MAX)
      return false;
    entry.data = table + offset;
    entry.size = static_cast<uint32_t>(data_size);
    parsed.push_back(std::move(entry));
  }
  for (auto& entry : parsed)
    entries->push_back(std::move(entry));
  return true;
}

bool FindAttachedTable(const uint8_t* file,
                       size_t size,
                       uint64_t* offset,
                       uint64_t* table_size) {
  if (size < fmt::kTrailerSize)
    return false;
  const uint8_t* trailer = file + size - fmt::kTrailerSize;
  if (memcmp(trailer + 16, fmt::kTrailerMagic, sizeof(fmt::kTrailerMagic)) !=
      0) {
    return false;
  }
  uint64_t start = ReadU64(trailer);
  uint64_t length = ReadU64(trailer + 8);
  uint64_t limit = size - fmt::kTrailerSize;
  // The table must end exactly where the trailer begins. Example: the 1-byte file "a" followed by
  // a 60-byte table gives size 85, limit 61, start 1 and length 60.
  if (start > limit || length != limit - start)
    return false;
  *offset = start;
  *table_size = length;
  return true;
}

void ParseFileResourceTables(const uint8_t* file,
                             size_t size,
                             std::vector<ResourceEntry>* entries) {
  // Notes are read first, so their entries precede the attached table's in lookups and
  // enumeration. A file that is not ELF contributes only its attached table.
  ParseElfNotes(file, size, entries);
  uint64_t offset = 0;
  uint64_t length = 0;
  if (FindAttachedTable(file, size, &offset, &length))
    ParseResourceTable(file + offset, length, entries);
}

}  // namespace platform
