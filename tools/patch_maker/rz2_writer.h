#ifndef TOOLS_PATCH_MAKER_RZ2_WRITER_H_
#define TOOLS_PATCH_MAKER_RZ2_WRITER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "launcher/rz2_format.h"

namespace rz2 {

// One record of a patch file (see launcher/rz2_format.h). MODI records carry
// chunks (gap from the end of the previous chunk, bytes to write); ADDF records
// carry the whole content.
struct Record {
  enum class Kind { kModify, kAdd };
  Kind kind = Kind::kAdd;
  std::string name;         // Relative to the game root, "/" separators.
  uint32_t new_length = 0;  // MODI: the length the file is cut to.
  std::string content;      // ADDF.
  std::vector<std::pair<uint32_t, std::string>> chunks;  // MODI.
};

// The decompressed body: the records one after the other.
std::string EncodeBody(const std::vector<Record>& records);

// bzip2-compresses `body` behind the 12-byte head (magic, version, 0).
std::string EncodeFile(uint32_t version,
                       const std::string& body,
                       uint32_t magic = kPatchMagic);

// Writes a whole patch file; false (with `error`) when it cannot be written.
bool WriteFile(const std::string& path,
               const std::string& bytes,
               std::string* error);

}  // namespace rz2

#endif  // TOOLS_PATCH_MAKER_RZ2_WRITER_H_
