#include "components/archive/archive_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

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

}  // namespace archive_test
