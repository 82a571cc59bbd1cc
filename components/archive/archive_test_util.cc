#include "components/archive/archive_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <lzma.h>

#include <fstream>
#include <random>

#include "tests/support/test_server.h"

namespace archive_test {

namespace fs = std::filesystem;

namespace {

// 2021-03-04 05:06:07 UTC.
constexpr time_t kSampleTime = 1614834367;

void SetTime(const fs::path& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

bool Run7zz(const std::vector<std::string>& args, const fs::path& working_dir) {
  std::vector<std::string> argv = {"7zz"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("-bd");
  argv.push_back("-bso0");
  argv.push_back("-bsp0");
  return suite_test::RunProgram(argv, 60, working_dir) == 0;
}

bool Make7z(const fs::path& archive,
            const fs::path& source_dir,
            const std::vector<std::string>& switches) {
  std::vector<std::string> args = {"a", archive.string()};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back("*");
  return Run7zz(args, source_dir);
}

void MakeSampleTree(const fs::path& dir) {
  using suite_test::WriteFileOrDie;
  WriteFileOrDie(dir / "readme.txt", "hello, package\n");
  WriteFileOrDie(dir / "数据" / "中文文件名.txt", "内容：测试\n");
  WriteFileOrDie(dir / "data" / "nested" / "deep" / "leaf.ini", "[a]\nb=1\n");
  WriteFileOrDie(dir / "data" / "empty.bin", "");
  fs::create_directories(dir / "empty_dir");
  fs::create_directories(dir / "空目录");
  // Something that looks like x86 code (calls and jumps) for the filters.
  std::mt19937 rng(42);
  std::string code;
  for (int i = 0; i < 120000; ++i) {
    uint32_t r = rng();
    code.push_back(static_cast<char>(i % 7 == 0 ? 0xE8 : (r & 0x0F)));
  }
  WriteFileOrDie(dir / "bin" / "game.exe", code);
  std::string text;
  for (int i = 0; text.size() < 400 * 1024; ++i)
    text += "line " + std::to_string(i * 7919 % 100003) + " of the data\n";
  WriteFileOrDie(dir / "data" / "big.dat", text);
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    SetTime(entry.path(), kSampleTime);
}

std::map<std::string, std::string> ReadTree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(entry.path(), dir).string();
    tree[rel] = entry.is_directory()
                    ? "<dir>"
                    : suite_test::ReadFileOrEmpty(entry.path());
  }
  return tree;
}

void FlipByte(const fs::path& path, std::uintmax_t offset) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  char c = 0;
  file.get(c);
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(static_cast<char>(c ^ 0x5A));
}

std::string SevenZipNumber(uint64_t value) {
  // The count of leading one bits of the first byte is the count of bytes
  // that follow, low bytes first; the first byte keeps the top bits.
  int extra = 0;
  while (extra < 8 && value >= (uint64_t{1} << (7 * (extra + 1))))
    ++extra;
  const uint8_t prefix = static_cast<uint8_t>(0xFF00 >> extra);
  const uint8_t top =
      extra < 8 ? static_cast<uint8_t>(value >> (8 * extra)) : 0;
  std::string out(1, static_cast<char>(prefix | top));
  for (int i = 0; i < extra; ++i)
    out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

namespace {

std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

uint32_t Crc(const std::string& data) {
  return lzma_crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                    0);
}

// `data` packed as a raw LZMA stream with the 7z coder properties.
bool PackLzma(const std::string& data,
              std::string* packed,
              std::string* props) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6))
    return false;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  packed->assign(data.size() + data.size() / 2 + 4096, '\0');
  size_t out = 0;
  if (lzma_raw_buffer_encode(
          filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
          data.size(), reinterpret_cast<uint8_t*>(packed->data()), &out,
          packed->size()) != LZMA_OK) {
    return false;
  }
  packed->resize(out);
  props->assign(
      1, static_cast<char>((options.pb * 5 + options.lp) * 9 + options.lc));
  *props += Le(options.dict_size, 4);
  return true;
}

}  // namespace

bool Write7zWithHeader(const fs::path& archive,
                       const std::string& header,
                       const std::string& data,
                       bool pack_header) {
  std::string packed, next = header;
  if (pack_header) {
    std::string props;
    if (!PackLzma(header, &packed, &props))
      return false;
    next = "\x17";  // encoded header
    next += "\x06" + SevenZipNumber(data.size()) + SevenZipNumber(1);
    next += "\x09" + SevenZipNumber(packed.size()) + std::string(1, '\0');
    next += "\x07\x0B" + SevenZipNumber(1) + std::string(1, '\0');  // folders
    next += "\x01\x23\x03\x01\x01\x05" + props;  // one LZMA coder
    next += "\x0C" + SevenZipNumber(header.size()) + std::string(1, '\0');
    next += std::string(1, '\0');
  }
  packed = data + packed;
  std::string tail =
      Le(packed.size(), 8) + Le(next.size(), 8) + Le(Crc(next), 4);
  std::string file = std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  file += Le(Crc(tail), 4) + tail + packed + next;
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

}  // namespace archive_test
