// The patch reader and applier on a scratch tree. The input is the record
// stream of a patch file, compressed here behind a valid head, or a whole
// patch file when it starts with the magic ("ZBZR"). Every run starts from
// the same small game tree, so what one input wrote cannot steer the next.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <bzlib.h>

#include "launcher/patch_applier.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kVersion = 0x01000002;

const fs::path& Scratch() {
  static const fs::path* path = [] {
    char name[] = "/tmp/rz2_fuzzer.XXXXXX";
    auto* result = new fs::path(mkdtemp(name) ? name : "/tmp/rz2_fuzzer");
    atexit([] {
      std::error_code ec;
      fs::remove_all(Scratch(), ec);
    });
    return result;
  }();
  return *path;
}

// The head and `body` compressed in 100 KiB blocks (fast to make and read).
std::string EncodePatch(const std::string& body) {
  std::string file = "ZBZR";
  for (uint32_t word : {kVersion, 0u}) {
    for (int i = 0; i < 4; ++i)
      file.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
  }
  unsigned int size = static_cast<unsigned int>(body.size() * 1.02 + 600);
  std::string compressed(size, '\0');
  if (BZ2_bzBuffToBuffCompress(
          compressed.data(), &size, const_cast<char*>(body.data()),
          static_cast<unsigned int>(body.size()), 1, 0, 30) != BZ_OK) {
    return file;
  }
  compressed.resize(size);
  return file + compressed;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path root = Scratch() / "qv3";
  const fs::path download = Scratch() / "download";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "data", ec);
  fs::create_directories(download, ec);
  WriteFile(root / "a.bin", "0123456789abcdef");
  WriteFile(root / "data" / "b.txt", "text");

  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string file;
  if (size >= 4 && memcmp(data, "ZBZR", 4) == 0)
    file = input;
  else
    file = EncodePatch(input);
  WriteFile(download / "patch1.0.2.rz2", file);
  ApplyPatchFile("patch1.0.2.rz2", kVersion, download.string(),
                 root.string() + "/", nullptr);
  return 0;
}
