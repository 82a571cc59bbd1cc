/*
 * Turns patch records into the bytes of a patch file and writes them out: EncodeBody lays the
 * records end to end, EncodeFile puts the 12-byte head in front of the bzip2-compressed body, and
 * WriteFile stores the result. Callers run the three steps in that order. Every number is written
 * as four little-endian bytes.
 */
#include "tools/patch_maker/rz2_writer.h"

#include <bzlib.h>

#include <cstdio>
#include <cstring>

#include "launcher/rz2_format.h"

namespace rz2 {

namespace {

// Little-endian, low byte first: 0x01000002 becomes the bytes 02 00 00 01.
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string EncodeBody(const std::vector<Record>& records) {
  std::string body;
  for (const Record& r : records) {
    const bool modify = r.kind == Record::Kind::kModify;
    PutU32(&body, modify ? kSectionModify : kSectionAdd);
    PutU32(&body, r.new_length);
    // The length counts the terminating NUL pushed just after the name, so the name "/a" is stored
    // with length 3.
    PutU32(&body, static_cast<uint32_t>(r.name.size() + 1));
    body.append(r.name);
    body.push_back('\0');
    std::string data;
    if (modify) {
      // Each chunk is written as its gap, its byte count and then its bytes, so the reader can
      // walk the chunks in order without any index.
      for (const auto& [gap, bytes] : r.chunks) {
        PutU32(&data, gap);
        PutU32(&data, static_cast<uint32_t>(bytes.size()));
        data.append(bytes);
      }
    } else {
      data = r.content;
    }
    // The data length comes before the data, so a reader can skip a record of either kind without
    // knowing its layout.
    PutU32(&body, static_cast<uint32_t>(data.size()));
    body.append(data);
  }
  return body;
}

std::string EncodeFile(uint32_t version,
                       const std::string& body,
                       uint32_t magic) {
  std::string out;
  PutU32(&out, magic);
  PutU32(&out, version);
  PutU32(&out, 0);
  // bzip2 asks for an output buffer of at least the input plus 1% plus 600 bytes; `size` comes
  // back holding the compressed length.
  unsigned int size =
      static_cast<unsigned int>(body.size() + body.size() / 100 + 600);
  std::string compressed(size, '\0');
  int rc = BZ2_bzBuffToBuffCompress(
      compressed.data(), &size, const_cast<char*>(body.data()),
      static_cast<unsigned int>(body.size()), 9, 0, 0);
  // An empty string is returned on failure, so callers must treat an empty result as an error.
  if (rc != BZ_OK)
    return {};
  compressed.resize(size);
  return out + compressed;
}

bool WriteFile(const std::string& path,
               const std::string& bytes,
               std::string* error) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot create " + path + ": " + strerror(errno);
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even when fwrite failed, so the file is always closed; the result is true only if
  // both steps succeeded.
  ok = fclose(f) == 0 && ok;
  if (!ok)
    *error = "cannot write " + path;
  return ok;
}

}  // namespace rz2
