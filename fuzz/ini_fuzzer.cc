// The INI reader on a file's bytes: decoding, the value lookup and the
// buffer-cutting profile read, with the section, key and buffer size taken
// from the input's first bytes.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "platform/ini_reader.h"

namespace {

// The scratch path is made once per process on the heap and never freed, so the atexit handler can
// still read it while unlinking the file.
const std::string& ScratchFile() {
  static const std::string* path = [] {
    char name[] = "/tmp/ini_fuzzer.XXXXXX";
    int fd = mkstemp(name);
    // The descriptor is closed at once; each run reopens the file by name.
    if (fd >= 0)
      close(fd);
    auto* result = new std::string(name);
    atexit([] { unlink(ScratchFile().c_str()); });
    return result;
  }();
  return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes are selectors, so at least one byte of INI text follows them.
  if (size < 3)
    return 0;
  const std::u16string_view kApps[] = {u"Version", u"common", u"", u"a b"};
  const std::u16string_view kKeys[] = {u"Version", u"ca_file", u"", u"K"};
  // The low two bits pick the section and the next two pick the key. For example, 0x06 gives
  // section u"" (6 % 4 = 2) and key u"ca_file" ((6 >> 2) % 4 = 1).
  const std::u16string_view app = kApps[data[0] % 4];
  const std::u16string_view key = kKeys[(data[0] >> 2) % 4];
  // At most 255, so it always fits in the 256-unit buffer below.
  const uint32_t buffer_size = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2),
                               size - 2);

  const std::u16string text = platform::DecodeIniText(bytes);
  platform::FindIniValue(text, app, key);

  {
    // The stream closes at the end of this scope, so the bytes are on disk before the profile
    // read.
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  char16_t buffer[256];
  platform::GetPrivateProfileString(app, key, u"default ", buffer, buffer_size,
                                    base::FilePath(ScratchFile()));
  return 0;
}
