/*
 * Builds a resource table and attaches it to a file. WriteResourceTable sorts the resources,
 * refuses duplicates and sizes that do not fit, and then lays out a header, one fixed-size entry
 * per resource, a pool of texts each stored once, and the aligned data. AttachResourceTable
 * appends a table and a trailer that holds its start, its length and a magic. It first cuts off a
 * table found through a valid trailer, so attaching twice replaces the table instead of stacking a
 * second one. All numbers are little-endian.
 */
#include "tools/resource_compiler/resource_table_writer.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "base/posix/eintr_wrapper.h"
#include "platform/resource_table_format.h"

namespace resource_compiler {

namespace fmt = platform::resource_format;

namespace {

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string* out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

void PutU64(std::string* out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v & 0xFFFFFFFF));
  PutU32(out, static_cast<uint32_t>(v >> 32));
}

// Overwrites bytes that already exist, so the caller must have sized `out` past at + 4.
void SetU32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void SetU64(std::string* out, size_t at, uint64_t v) {
  SetU32(out, at, static_cast<uint32_t>(v & 0xFFFFFFFF));
  SetU32(out, at + 4, static_cast<uint32_t>(v >> 32));
}

// Enumeration order: texts (by code unit) before numbers (ascending).
int CompareIds(const platform::ResourceId& a, const platform::ResourceId& b) {
  // Texts sort before numbers, whatever their values.
  if (a.is_number() != b.is_number())
    return a.is_number() ? 1 : -1;
  if (a.is_number())
    return a.number() < b.number() ? -1 : (a.number() > b.number() ? 1 : 0);
  // Texts compare by UTF-16 code unit, so "B" (0x42) sorts before "a" (0x61).
  return a.text().compare(b.text());
}

void PadTo(std::string* out, size_t alignment) {
  while (out->size() % alignment != 0)
    out->push_back('\0');
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = HANDLE_EINTR(write(fd, data, size));
    // A write that returns 0 counts as failure, so the loop cannot spin without making progress.
    if (done <= 0)
      return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

bool WriteResourceTable(std::vector<Resource> resources,
                        std::string* table,
                        std::string* error) {
  // After sorting by type, name and language, duplicates sit next to each other, so the single
  // pass below finds them all.
  std::stable_sort(resources.begin(), resources.end(),
                   [](const Resource& a, const Resource& b) {
                     if (int c = CompareIds(a.type, b.type))
                       return c < 0;
                     if (int c = CompareIds(a.name, b.name))
                       return c < 0;
                     return a.language < b.language;
                   });
  for (size_t i = 1; i < resources.size(); ++i) {
    const Resource& a = resources[i - 1];
    const Resource& b = resources[i];
    if (CompareIds(a.type, b.type) == 0 && CompareIds(a.name, b.name) == 0 &&
        a.language == b.language) {
      *error = "resource " + b.type.ToString() + " " + b.name.ToString() +
               " (language " + std::to_string(b.language) + ") given twice";
      return false;
    }
  }
  for (const Resource& resource : resources) {
    if (resource.bytes.size() > UINT32_MAX) {
      *error = "resource " + resource.name.ToString() + " is too large";
      return false;
    }
  }
  // The limit keeps the header plus all entries below 4 GiB, so the text offsets cast to 32 bits
  // below cannot wrap at the start of the pool.
  if (resources.size() > (UINT32_MAX - fmt::kHeaderSize) / fmt::kEntrySize) {
    *error = "too many resources";
    return false;
  }

  // Header: magic, resource count, a zero word. The entries are reserved zero-filled now and
  // filled in later, because text offsets are known only once the pool has been written after
  // them.
  std::string out(fmt::kTableMagic, sizeof(fmt::kTableMagic));
  PutU32(&out, static_cast<uint32_t>(resources.size()));
  PutU32(&out, 0);
  size_t entries_at = out.size();
  out.resize(entries_at + resources.size() * fmt::kEntrySize, '\0');

  // Texts, each stored once.
  std::map<std::u16string, uint32_t> text_offsets;
  // A number is stored as the key itself. A text is written once into the pool, 2-aligned, as a
  // 16-bit length followed by its code units, and its offset becomes the key. Two resources of
  // type "PNG" therefore share one pool entry.
  auto key_of = [&](const platform::ResourceId& id) -> uint32_t {
    if (id.is_number())
      return id.number();
    auto found = text_offsets.find(id.text());
    if (found != text_offsets.end())
      return found->second;
    PadTo(&out, 2);
    uint32_t offset = static_cast<uint32_t>(out.size());
    PutU16(&out, static_cast<uint16_t>(id.text().size()));
    for (char16_t unit : id.text())
      PutU16(&out, static_cast<uint16_t>(unit));
    text_offsets[id.text()] = offset;
    return offset;
  };
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& resource = resources[i];
    // The length is checked before key_of writes it as a 16-bit count.
    if (!resource.type.is_number() && resource.type.text().size() > 0xFFFF) {
      *error = "type text too long";
      return false;
    }
    if (!resource.name.is_number() && resource.name.text().size() > 0xFFFF) {
      *error = "name text too long";
      return false;
    }
    size_t at = entries_at + i * fmt::kEntrySize;
    SetU32(&out, at, key_of(resource.type));
    SetU32(&out, at + 4, key_of(resource.name));
    uint16_t flags = (resource.type.is_number() ? 0 : fmt::kTypeIsText) |
                     (resource.name.is_number() ? 0 : fmt::kNameIsText);
    // Only the low byte of `flags` is stored; byte 9 and bytes 12–15 keep the zeros written by
    // resize.
    out[at + 8] = static_cast<char>(flags);
    out[at + 10] = static_cast<char>(resource.language & 0xFF);
    out[at + 11] = static_cast<char>(resource.language >> 8);
  }
  // The data follows the whole text pool. Each block starts on a kDataAlignment boundary, and its
  // offset from the table start and its size go into the entry as 64-bit values at +16 and +24.
  for (size_t i = 0; i < resources.size(); ++i) {
    PadTo(&out, fmt::kDataAlignment);
    size_t at = entries_at + i * fmt::kEntrySize;
    SetU64(&out, at + 16, out.size());
    SetU64(&out, at + 24, resources[i].bytes.size());
    out += resources[i].bytes;
  }
  *table = std::move(out);
  return true;
}

bool AttachResourceTable(const std::string& path,
                         const std::string& table,
                         std::string* error) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = path + ": " + strerror(errno);
    close(fd);
    return false;
  }
  uint64_t size = static_cast<uint64_t>(info.st_size);
  // Cut off a table attached earlier.
  if (size >= fmt::kTrailerSize) {
    unsigned char trailer[fmt::kTrailerSize];
    if (pread(fd, trailer, sizeof(trailer),
              static_cast<off_t>(size - fmt::kTrailerSize)) ==
            static_cast<ssize_t>(sizeof(trailer)) &&
        memcmp(trailer + 16, fmt::kTrailerMagic, sizeof(fmt::kTrailerMagic)) ==
            0) {
      uint64_t start = 0;
      uint64_t length = 0;
      // Trailer: start at bytes 0–7, length at 8–15 (both little-endian, read from the high byte
      // down), magic from byte 16.
      for (int i = 7; i >= 0; --i) {
        start = (start << 8) | trailer[i];
        length = (length << 8) | trailer[8 + i];
      }
      // The old table is cut only when start + length + trailer size equals the file size exactly.
      // Otherwise the bytes are left in place and the new table follows them.
      if (start <= size - fmt::kTrailerSize &&
          length == size - fmt::kTrailerSize - start) {
        if (ftruncate(fd, static_cast<off_t>(start)) != 0) {
          *error = path + ": " + strerror(errno);
          close(fd);
          return false;
        }
        size = start;
      }
    }
  }
  // The trailer records the file's length without a table. For a 1000-byte file and a 200-byte
  // table it stores 1000 and 200, and the file ends at 1200 plus the trailer size.
  std::string tail = table;
  PutU64(&tail, size);
  PutU64(&tail, table.size());
  tail.append(fmt::kTrailerMagic, sizeof(fmt::kTrailerMagic));
  bool ok = lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0 &&
            WriteAll(fd, tail.data(), tail.size());
  if (!ok)
    *error = path + ": " + strerror(errno);
  // A failure to close is reported only when everything before it succeeded, so the first error
  // message is kept.
  if (close(fd) != 0 && ok) {
    *error = path + ": " + strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace resource_compiler
