/*
 * Reads an .ico file into its images and builds the group-icon data that refers to them.
 * ParseIconFile checks the directory and copies out each image; BuildIconGroup then writes a
 * matching directory in which each image is named by a consecutive icon number instead of a file
 * offset. The small helpers read and write little-endian integers.
 */
#include "tools/resource_compiler/icon_file.h"

namespace resource_compiler {

namespace {

// Little-endian read; the caller must make sure bytes `at` and `at + 1` exist.
uint16_t U16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                               (static_cast<uint8_t>(s[at + 1]) << 8));
}

uint32_t U32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(U16(s, at)) |
         (static_cast<uint32_t>(U16(s, at + 2)) << 16);
}

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string* out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

bool ParseIconFile(const std::string& file,
                   std::vector<IconImage>* images,
                   std::string* error) {
  // ICONDIR: reserved 0, type 1, count; then 16-byte entries.
  if (file.size() < 6 || U16(file, 0) != 0 || U16(file, 2) != 1) {
    *error = "not an icon file";
    return false;
  }
  uint16_t count = U16(file, 4);
  // The check covers all directory entries before any are read, so the reads in the loop stay
  // inside the file. Two images need 6 + 32 = 38 bytes.
  if (count == 0 || file.size() < 6 + 16u * count) {
    *error = "icon directory is empty or cut short";
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    size_t at = 6 + 16u * i;
    uint32_t size = U32(file, at + 8);
    uint32_t offset = U32(file, at + 12);
    // Comparing the offset first keeps `file.size() - offset` from wrapping. In a 100-byte file,
    // offset 90 with size 20 is refused because 20 > 10.
    if (size == 0 || offset > file.size() || size > file.size() - offset) {
      *error = "icon image " + std::to_string(i) + " lies outside the file";
      return false;
    }
    IconImage image;
    // Entry layout: width, height and colour count at +0..+2, a reserved byte at +3 (skipped),
    // planes at +4, bit count at +6, size at +8 and offset at +12.
    image.width = static_cast<uint8_t>(file[at]);
    image.height = static_cast<uint8_t>(file[at + 1]);
    image.color_count = static_cast<uint8_t>(file[at + 2]);
    image.planes = U16(file, at + 4);
    image.bit_count = U16(file, at + 6);
    // The image bytes are copied out, so the results do not depend on `file` after this returns.
    image.bytes = file.substr(offset, size);
    images->push_back(std::move(image));
  }
  return true;
}

std::string BuildIconGroup(const std::vector<IconImage>& images,
                           uint16_t first_id) {
  // GRPICONDIR: reserved 0, type 1, count; then 14-byte entries whose last
  // field is the RT_ICON number instead of a file offset.
  std::string group;
  PutU16(&group, 0);
  PutU16(&group, 1);
  PutU16(&group, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    group.push_back(static_cast<char>(image.width));
    group.push_back(static_cast<char>(image.height));
    group.push_back(static_cast<char>(image.color_count));
    group.push_back('\0');
    PutU16(&group, image.planes);
    PutU16(&group, image.bit_count);
    PutU32(&group, static_cast<uint32_t>(image.bytes.size()));
    // With first_id 5 and three images the entries name icons 5, 6 and 7. The cast wraps past
    // 65535, so the caller must keep first_id + count within 16 bits.
    PutU16(&group, static_cast<uint16_t>(first_id + i));
  }
  return group;
}

}  // namespace resource_compiler
