/*
 * Builds test inputs for the archive extractor and helpers for checking what it writes. Wrappers
 * run the 7zz program to pack or unpack real archives, writers assemble 7z files byte by byte from
 * hand-made headers, and a fork-based runner measures how much address space a piece of code
 * takes. The hand-made writers share one path: a header string, optionally packed with liblzma, is
 * described by an encoded header and laid out by WriteArchive behind a 32-byte start header.
 * MakeSampleTree and ReadTree pair up, so a tree can be packed, unpacked and compared as a map of
 * relative path to contents. The random bytes come from fixed seeds, so they are the same on every
 * run.
 */
#include "components/archive/archive_test_util.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <lzma.h>

#include <fstream>
#include <random>

#include "components/archive/engine/archive_layout.h"
#include "tests/support/test_server.h"

namespace archive_test {

namespace fs = std::filesystem;

namespace {

// 2021-03-04 05:06:07 UTC.
constexpr time_t kSampleTime = 1614834367;

// Gives both the access and the modification time the value `when`, with zero nanoseconds.
void SetTime(const fs::path& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  // AT_SYMLINK_NOFOLLOW stamps a link itself rather than its target; the result is not checked, so
  // a failure leaves the old time in place.
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

bool Run7zz(const std::vector<std::string>& args, const fs::path& working_dir) {
  // The program name comes first, then the caller's arguments, then three switches that turn off
  // the progress indicator, normal output and progress output, so that only the exit code matters.
  std::vector<std::string> argv = {"7zz"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("-bd");
  argv.push_back("-bso0");
  argv.push_back("-bsp0");
  // Only exit code 0 counts as success, so a run that ends with 7zz's warning code is reported as
  // a failure too.
  return suite_test::RunProgram(argv, 60, working_dir) == 0;
}

bool Make7z(const fs::path& archive,
            const fs::path& source_dir,
            const std::vector<std::string>& switches) {
  // The archive path comes right after the command; since 7zz runs in source_dir, a relative
  // archive path would land inside that tree.
  std::vector<std::string> args = {"a", archive.string()};
  args.insert(args.end(), switches.begin(), switches.end());
  // The wildcard goes last, after any switches, and picks everything in source_dir, so stored
  // names are relative to it, e.g. "data/big.dat".
  args.push_back("*");
  return Run7zz(args, source_dir);
}

bool Extract7zz(const fs::path& archive, const fs::path& output_dir) {
  // 7zz runs with output_dir as its working directory, so the folder must exist before the call.
  fs::create_directories(output_dir);
  // -y answers every prompt with yes, and -o takes the folder joined to it with no space.
  return Run7zz({"x", "-y", "-o" + output_dir.string(), archive.string()},
                output_dir);
}

bool WriteStdinItemArchive(const fs::path& dir, fs::path* archive) {
  using suite_test::RunProgram;
  *archive = dir / "stdin.7z";
  // "twelve bytes" is 6 + 1 + 5 = 12 characters, the size the listing check expects; -sidata.bin
  // below names the piped item, and the && runs the listing only after a successful pack.
  suite_test::WriteFileOrDie(dir / "stdin.txt", "twelve bytes");
  // Read from a pipe, 7zz records the item with the FIFO type.
  if (RunProgram({"sh", "-c",
                  "cat stdin.txt | 7zz a -sidata.bin -bso0 -bsp0 stdin.7z && "
                  "7zz l -slt stdin.7z > listing.txt"},
                 60, dir) != 0) {
    return false;
  }
  // -slt prints each property of each item as a "Name = value" line; both searches cover the whole
  // listing, so they pass when the lines appear anywhere in it.
  const std::string list = suite_test::ReadFileOrEmpty(dir / "listing.txt");
  return list.find("Attributes = A prw") != std::string::npos &&
         list.find("Size = 12") != std::string::npos;
}

bool WritePpmdProgramArchive(const fs::path& dir, fs::path* archive) {
  *archive = dir / "ppmd.7z";
  // A tree of its own under dir, so the archive holds only readme.txt and bin/game.exe.
  const fs::path tree = dir / "ppmd_tree";
  suite_test::WriteFileOrDie(tree / "readme.txt", "the program follows\n");
  // bin must exist before cp writes game.exe into it.
  fs::create_directories(tree / "bin");
  // 7zz's own program: a few MiB, found wherever the tests find 7zz.
  if (suite_test::RunProgram(
          {"sh", "-c", "cp \"$(command -v 7zz)\" ppmd_tree/bin/game.exe"}, 60,
          dir) != 0 ||
      fs::file_size(tree / "bin" / "game.exe") < (1u << 20) ||
      !Make7z(*archive, tree, {"-m0=PPMd"}) ||
      suite_test::RunProgram({"sh", "-c", "7zz l -slt ppmd.7z > listing.txt"},
                             60, dir) != 0) {
    // The || chain stops at the first failing step, so a failed cp returns here before
    // fs::file_size could throw on a missing file; the size bound 1u << 20 is 1 MiB.
    return false;
  }
  // The program's folder: the x86 filter over PPMd.
  return suite_test::ReadFileOrEmpty(dir / "listing.txt")
             .find("Method = BCJ PPMD") != std::string::npos;
}

std::vector<UnsupportedMethodArchive> WriteUnsupportedMethodArchives(
    const fs::path& dir) {
  // All three archives pack this one source folder, each with a different method switch.
  const fs::path source = dir / "unsupported_source";
  suite_test::WriteFileOrDie(source / "readme.txt", "a text, packed oddly\n");
  struct Made {
    UnsupportedMethodArchive archive;
    const char* method_switch;
  } made[] = {
      {{"LZMA with lc+lp above 4", dir / "lclp.7z"}, "-m0=LZMA:lc4:lp2"},
      {{"Deflate64", dir / "deflate64.7z"}, "-m0=Deflate64"},
      {{"RISC-V filter", dir / "riscv.7z"}, "-mf=RISCV"},
  };
  std::vector<UnsupportedMethodArchive> archives;
  for (const Made& m : made) {
    // One failure returns an empty list, dropping the records of archives already made, although
    // their files stay on disk.
    if (!Make7z(m.archive.path, source, {m.method_switch}))
      return {};
    archives.push_back(m.archive);
  }
  return archives;
}

void MakeSampleTree(const fs::path& dir) {
  using suite_test::WriteFileOrDie;
  WriteFileOrDie(dir / "readme.txt", "hello, package\n");
  WriteFileOrDie(dir / "数据" / "中文文件名.txt", "内容：测试\n");
  WriteFileOrDie(dir / "data" / "nested" / "deep" / "leaf.ini", "[a]\nb=1\n");
  WriteFileOrDie(dir / "data" / "empty.bin", "");
  // Two empty folders, one with an ASCII name and one with a Chinese name.
  fs::create_directories(dir / "empty_dir");
  fs::create_directories(dir / "空目录");
  // Something that looks like x86 code (calls and jumps) for the filters.
  std::mt19937 rng(42);
  std::string code;
  for (int i = 0; i < 120000; ++i) {
    uint32_t r = rng();
    // Every seventh byte, at i = 0, 7, 14 and so on, is 0xE8; the others take the low four bits of
    // a random word, 0 to 15.
    code.push_back(static_cast<char>(i % 7 == 0 ? 0xE8 : (r & 0x0F)));
  }
  WriteFileOrDie(dir / "bin" / "game.exe", code);
  std::string text;
  for (int i = 0; text.size() < 400 * 1024; ++i)
    text += "line " + std::to_string(i * 7919 % 100003) + " of the data\n";
  WriteFileOrDie(dir / "data" / "big.dat", text);
  // Times are set after every write, because creating a file changes its folder's time; the
  // iterator yields files and folders below dir but not dir itself, so dir keeps its own time.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    SetTime(entry.path(), kSampleTime);
}

std::map<std::string, std::string> ReadTree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // Keys are paths relative to dir, e.g. "data/nested/deep/leaf.ini"; dir itself is not listed,
    // so an empty dir reads as an empty map.
    std::string rel = fs::relative(entry.path(), dir).string();
    // Folders map to "<dir>" so that an empty folder still shows in the comparison, and an empty
    // file maps to "".
    tree[rel] = entry.is_directory()
                    ? "<dir>"
                    : suite_test::ReadFileOrEmpty(entry.path());
  }
  return tree;
}

void FlipByte(const fs::path& path, std::uintmax_t offset) {
  // Opened for both reading and writing, so the byte is changed in place and the file is neither
  // truncated nor appended to.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  char c = 0;
  file.get(c);
  // An fstream needs a seek between a read and a write; this one also moves the write back to the
  // byte the read just passed.
  file.seekp(static_cast<std::streamoff>(offset));
  // XOR with 0x5A always changes the byte: the damage test's offset at + 3 turns the 'e' of "line"
  // (0x65) into '?' (0x3F).
  file.put(static_cast<char>(c ^ 0x5A));
}

std::string SevenZipNumber(uint64_t value) {
  // Uses the engine's own encoder from archive_layout.h, so hand-made headers write numbers the
  // way the engine's header code does.
  return sevenzip::HeaderNumber(value);
}

namespace {

using sevenzip::Crc32;
using sevenzip::LittleEndian;

// `data` packed as a raw LZMA stream with the 7z coder properties.
bool PackLzma(const std::string& data,
              std::string* packed,
              std::string* props) {
  lzma_options_lzma options;
  // lzma_lzma_preset returns true when the preset is not supported, so true is the failure here;
  // preset 6 fills in the lc, lp, pb and dictionary size used below.
  if (lzma_lzma_preset(&options, 6))
    return false;
  // A raw chain of one LZMA1 filter plus the terminating entry: no .xz or .lzma container, only
  // the bare stream.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  // Room for one and a half times the input plus 4 KiB, so even data that does not shrink fits;
  // the encoder returns an error rather than write past packed->size().
  packed->assign(data.size() + data.size() / 2 + 4096, '\0');
  size_t out = 0;
  if (lzma_raw_buffer_encode(
          filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
          data.size(), reinterpret_cast<uint8_t*>(packed->data()), &out,
          packed->size()) != LZMA_OK) {
    return false;
  }
  // Trims the buffer to the bytes that were actually written.
  packed->resize(out);
  props->assign(
      1, static_cast<char>((options.pb * 5 + options.lp) * 9 + options.lc));
  *props += LittleEndian(options.dict_size, 4);
  return true;
}

// `data` packed as a raw LZMA2 stream, with the 7z coder property.
bool PackLzma2(const std::string& data, std::string* packed, char* prop) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6))
    return false;
  // Fixed at 1 MiB to match the property byte written below; changing one without the other gives
  // a decoder the wrong dictionary size.
  options.dict_size = 1 << 20;
  // LZMA2 carries lc, lp and pb inside its stream, so the single dictionary byte is the whole
  // coder property.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options},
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
  *prop = 16;  // a dictionary of 1 MiB: 2^(prop / 2 + 12)
  return true;
}

// The encoded header that points at a packed header of `packed_size` bytes
// at `pack_pos`, unpacking to `size` bytes with the coder `coder`.
std::string EncodedHeader(uint64_t pack_pos,
                          uint64_t packed_size,
                          uint64_t size,
                          const std::string& coder) {
  std::string next = "\x17";  // encoded header
  // pack_pos is counted from the end of the 32-byte start header, and it is followed by a count of
  // one packed stream.
  next += "\x06" + SevenZipNumber(pack_pos) + SevenZipNumber(1);
  // packed_size is the length read from pack_pos, so anything inside it after the stream's end,
  // like the junk from Write7zWithLzma2Header, counts as part of the stream.
  next += "\x09" + SevenZipNumber(packed_size) + std::string(1, '\0');
  next += "\x07\x0B" + SevenZipNumber(1) + std::string(1, '\0');  // folders
  next += coder;
  // size is the plain header's length before it was packed.
  next += "\x0C" + SevenZipNumber(size) + std::string(1, '\0');
  next += std::string(1, '\0');
  return next;
}

bool WriteArchive(const fs::path& archive,
                  const std::string& packed,
                  const std::string& next) {
  // The 20 bytes covered by the start header's CRC: where the next header begins (right after
  // packed, hence packed.size()), its size and its CRC.
  std::string tail = LittleEndian(packed.size(), 8) +
                     LittleEndian(next.size(), 8) +
                     LittleEndian(Crc32(next), 4);
  // The explicit length 8 keeps the zero byte inside the signature literal; without it the string
  // would end at that byte.
  std::string file = std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  // Signature, tail CRC and tail make 32 bytes, then come the packed streams and last the header;
  // e.g. 5 bytes of data and a 30-byte header give a 67-byte file.
  file += LittleEndian(Crc32(tail), 4) + tail + packed + next;
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  // True while the stream has no error after the write; the file is closed only when out goes out
  // of scope.
  return static_cast<bool>(out);
}

}  // namespace

bool Write7zWithHeader(const fs::path& archive,
                       const std::string& header,
                       const std::string& data,
                       bool pack_header) {
  // Unpacked, next is the header itself and packed stays empty, so the header follows data
  // directly.
  std::string packed, next = header;
  if (pack_header) {
    std::string props;
    if (!PackLzma(header, &packed, &props))
      return false;
    // The packed header sits after data, so its position is data.size(); the coder string is
    // followed by the five property bytes from PackLzma.
    next = EncodedHeader(data.size(), packed.size(), header.size(),
                         "\x01\x23\x03\x01\x01\x05" + props);
  }
  // The data streams come first and the packed header, if any, after them; WriteArchive points the
  // start header past both.
  return WriteArchive(archive, data + packed, next);
}

bool Write7zWithLzma2Header(const fs::path& archive,
                            const std::string& header,
                            const std::string& junk) {
  std::string packed;
  char prop = 0;
  if (!PackLzma2(header, &packed, &prop))
    return false;
  // Appended after encoding, so the junk never passes through the encoder and begins exactly where
  // the LZMA2 stream ends.
  packed += junk;
  const std::string next =
      EncodedHeader(0, packed.size(), header.size(),
                    std::string("\x01\x21\x21\x01", 4) + prop);
  return WriteArchive(archive, packed, next);
}

bool Write7zWithEmptyStream(const fs::path& archive, uint32_t empty_crc) {
  // The explicit length keeps the embedded zero bytes: 2 + 6 + 10 + 7 = 25.
  std::string header = std::string(
      "\x01\x04"
      "\x06\x00\x01\x09\x05\x00"                  // one packed stream of 5
      "\x07\x0B\x01\x00\x01\x01\x00\x0C\x05\x00"  // one stored folder
      "\x08\x0D\x02\x09\x05\x0A\x01",             // two files: 5 and 0
      25);
  // Each CRC is four little-endian bytes; only the second varies, so a test can give the empty
  // stream a CRC other than that of nothing.
  header += LittleEndian(Crc32("hello"), 4) + LittleEndian(empty_crc, 4);
  header += std::string("\x00\x00\x05\x02\x11\x09\x00", 7);
  header += std::string("a\0\0\0e\0\0\0\x00\x00", 10);  // names, two ends
  // Not packed: "hello" is the one 5-byte stream and the plain header follows it.
  return Write7zWithHeader(archive, header, "hello", false);
}

namespace {

std::string Repeat(const std::string& part, size_t times) {
  std::string out;
  // Reserved once up front, e.g. 3 bytes times 2^20 is 3 MiB, so the loop never reallocates; zero
  // times gives "".
  out.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i)
    out += part;
  return out;
}

}  // namespace

std::vector<HeaderBomb> WriteHeaderBombs(const fs::path& dir) {
  // A fixed seed keeps the filler, and so the archives, the same on every run.
  std::mt19937 rng(7);
  // 24 << 10 is 24 KiB of random bytes, which do not compress, unlike the long runs of 0xFF and
  // zero bytes around them.
  std::string filler(24 << 10, '\0');
  for (char& c : filler)
    c = static_cast<char>(rng());
  // 2^24 empty files without names, with zeros after them so that every
  // count is below the header bytes left.
  const size_t many = 1 << 24;
  // 2^24 items need 2^24 / 8 = 2,097,152 bytes for each bit vector, all bits set.
  const size_t bits = many / 8;
  std::string nameless = "\x01\x05" + SevenZipNumber(many);
  nameless += "\x0E" + SevenZipNumber(bits) + std::string(bits, '\xFF');
  nameless += "\x0F" + SevenZipNumber(bits) + std::string(bits, '\xFF');
  // 2^24 = 16,777,216 zero bytes in one property.
  const std::string zeros(many, '\0');
  nameless += "\x19" + SevenZipNumber(zeros.size()) + zeros;
  // Random filler in a property: the packed header grows with it.
  std::string filled = nameless + "\x19" + SevenZipNumber(filler.size()) +
                       filler + std::string(2, '\0');
  // nameless gets its end bytes only after filled was copied from it, so filled carries the filler
  // property inside the same part.
  nameless += std::string(2, '\0');
  // 2^20 empty files, each named "a": a valid item list that packs to a few
  // KiB, far below what its size needs.
  const size_t million = 1 << 20;
  // million is 2^20 = 1,048,576, so each bit vector below is 131,072 bytes.
  std::string named = "\x01\x05" + SevenZipNumber(million);
  named +=
      "\x0E" + SevenZipNumber(million / 8) + std::string(million / 8, '\xFF');
  named +=
      "\x0F" + SevenZipNumber(million / 8) + std::string(million / 8, '\xFF');
  // The names take 1 + 4 * 2^20 = 4,194,305 bytes: a leading zero byte, then four bytes per name.
  std::string names(1, '\0');
  for (size_t i = 0; i < million; ++i)
    names += std::string("a\0\0\0", 4);
  named += "\x11" + SevenZipNumber(names.size()) + names;
  named += std::string(2, '\0');

  // 2^20 folders of one stored coder each: 3 bytes a folder, a few KiB
  // packed.
  const std::string folder_list =
      "\x0B" + SevenZipNumber(million) + std::string(1, '\0') +
      Repeat(std::string("\x01\x01\x00", 3), million);
  // Random filler in an item property keeps the packed header above the
  // bound of unpacked to packed bytes.
  const std::string filler_property =
      "\x19" + SevenZipNumber(filler.size()) + filler + std::string(1, '\0');
  // folders and everything share folder_list; folders adds the sizes and an item part that holds
  // only the filler property.
  std::string folders = "\x01\x04\x07" + folder_list;
  // 2^20 zero bytes, a size of zero for each folder, then two end bytes.
  folders += "\x0C" + std::string(million, '\0') + std::string(2, '\0');
  folders +=
      "\x05" + SevenZipNumber(0) + filler_property + std::string(1, '\0');
  // The same with a packed stream for each folder and an item named "a" for
  // each: a whole item list as a packer could write it.
  std::string everything = "\x01\x04\x06" + SevenZipNumber(0) +
                           SevenZipNumber(million) + "\x09" +
                           std::string(million, '\0') + std::string(1, '\0');
  everything += "\x07" + folder_list;
  everything += "\x0C" + std::string(million, '\0') + std::string(2, '\0');
  // One item per folder, each named "a" through the same names string as the named bomb.
  everything += "\x05" + SevenZipNumber(million);
  everything += "\x11" + SevenZipNumber(names.size()) + names;
  everything += filler_property + std::string(1, '\0');

  // Labels follow the write order below: bombs[i] is written by the i-th call.
  std::vector<HeaderBomb> bombs = {
      {"random filler in a property", dir / "filler.7z"},
      {"junk after the LZMA2 stream", dir / "junk.7z"},
      {"a million names, junk after the LZMA2 stream", dir / "names.7z"},
      {"a million folders in a few KiB", dir / "folders.7z"},
      {"a million folders, packed streams and items", dir / "everything.7z"},
  };
  // Only bombs[1] and bombs[2] get junk after the stream; the other three carry the filler inside
  // the header itself.
  if (!Write7zWithLzma2Header(bombs[0].path, filled, "") ||
      !Write7zWithLzma2Header(bombs[1].path, nameless, filler) ||
      !Write7zWithLzma2Header(bombs[2].path, named, filler) ||
      !Write7zWithLzma2Header(bombs[3].path, folders, "") ||
      !Write7zWithLzma2Header(bombs[4].path, everything, "")) {
    // One failed write returns an empty list, which the memory test treats as a failed setup.
    return {};
  }
  return bombs;
}

namespace {

// The "Vm..." line `key` of /proc/self/status, in bytes; 0 when missing.
size_t VmBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // rfind at position 0 tests for a prefix, and the colon keeps the key from matching a longer
    // name.
    if (line.rfind(key + ":", 0) == 0)
      return std::stoul(line.substr(key.size() + 1)) * 1024;
  }
  // 0 also when /proc/self/status cannot be opened.
  return 0;
}

}  // namespace

int RunWithinMemoryBudget(const std::function<int()>& body, size_t budget) {
  // Forked so the limit and the peak belong to a fresh process and the caller's own address space
  // is left as it was.
  pid_t pid = fork();
  if (pid < 0)
    return -1;
  // The child never returns to the caller: every path ends in _exit, which skips exit handlers and
  // any buffered output copied by fork.
  if (pid == 0) {
    // A new process starts with its peak at its size.
    const size_t start = VmBytes("VmSize");
    // size_t{1} << 30 is the margin over the starting size, e.g. a 200 MiB start allows 1,224 MiB
    // in all.
    const rlim_t limit = start + (size_t{1} << 30);
    struct rlimit rlimit = {limit, limit};
    // Exit code 125 when VmSize could not be read (start 0) or the limit was refused.
    if (start == 0 || setrlimit(RLIMIT_AS, &rlimit) != 0)
      _exit(125);
    // SIGALRM ends a stuck body, and the parent then returns 128 plus its number.
    alarm(60);
    const int code = body();
    // VmPeak is read after body returns, so a peak that body reached and freed again still counts.
    _exit(VmBytes("VmPeak") > start + budget ? kOverBudget : code);
  }
  int status = 0;
  // Waits for this child only; a failed wait gives -1, the same as a failed fork.
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  // A child ended by a signal, e.g. SIGKILL (9), gives 137.
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  // Only the low eight bits of the child's code reach the parent, so a body code outside 0 to 255
  // arrives reduced modulo 256.
  return WEXITSTATUS(status);
}

}  // namespace archive_test
