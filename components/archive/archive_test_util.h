#ifndef COMPONENTS_ARCHIVE_ARCHIVE_TEST_UTIL_H_
#define COMPONENTS_ARCHIVE_ARCHIVE_TEST_UTIL_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace archive_test {

// Runs Debian's "7zz" with `args` in `working_dir`; true on exit code 0.
bool Run7zz(const std::vector<std::string>& args,
            const std::filesystem::path& working_dir);

// Packs everything in `source_dir` into `archive` with the extra 7zz
// switches `switches` (method, volumes, ...).
bool Make7z(const std::filesystem::path& archive,
            const std::filesystem::path& source_dir,
            const std::vector<std::string>& switches);

// Unpacks `archive` into `output_dir` with 7zz itself, the reference.
bool Extract7zz(const std::filesystem::path& archive,
                const std::filesystem::path& output_dir);

// Writes into `dir` an archive, `*archive`, whose one item "data.bin"
// "7zz a -si" stored from a pipe: with the FIFO type and 12 bytes of data.
// False when 7zz failed or did not store it so.
bool WriteStdinItemArchive(const std::filesystem::path& dir,
                           std::filesystem::path* archive);

// Writes into `dir` an archive, `*archive`, of a tree holding a text file
// and a program of more than 1 MiB (a copy of the program 7zz),
// packed with PPMd, for which 7zz adds the x86 filter. False when 7zz failed
// or did not add the filter.
bool WritePpmdProgramArchive(const std::filesystem::path& dir,
                             std::filesystem::path* archive);

// An archive that 7zz makes with a method the decoders here do not have,
// and the name the method is logged under.
struct UnsupportedMethodArchive {
  const char* method;
  std::filesystem::path path;
};
// Writes them into `dir` (LZMA with lc+lp above 4, Deflate64, the RISC-V
// filter), each holding a text file; empty when 7zz failed.
std::vector<UnsupportedMethodArchive> WriteUnsupportedMethodArchives(
    const std::filesystem::path& dir);

// Fills `dir` with a small package: nested folders, Chinese names, an empty
// file, an empty folder, a machine-code-like file (so BCJ filters have
// work) and a file of a few hundred KiB; every item gets a fixed time.
void MakeSampleTree(const std::filesystem::path& dir);

// Relative path -> contents ("<dir>" for folders) of everything under dir.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& dir);

// Flips the byte at `offset` of `path`.
void FlipByte(const std::filesystem::path& path, std::uintmax_t offset);

// The header's variable-length number `value`, as bytes.
std::string SevenZipNumber(uint64_t value);

// Writes a 7z archive whose packed streams are `data` and whose headers
// are `header` (a plain header from its first byte, 0x01), packed with LZMA
// behind an encoded header when `pack_header` is set. For hand-made headers
// that no packer writes.
bool Write7zWithHeader(const std::filesystem::path& archive,
                       const std::string& header,
                       const std::string& data,
                       bool pack_header);

// Like Write7zWithHeader with a packed header, packed with LZMA2, and with
// `junk` after the end of the header's LZMA2 stream, counted in its packed
// size.
bool Write7zWithLzma2Header(const std::filesystem::path& archive,
                            const std::string& header,
                            const std::string& junk);

// Writes an archive of two stored items: "a" holding "hello", and "e", an
// empty file kept as a data stream of 0 bytes whose CRC is `empty_crc`.
bool Write7zWithEmptyStream(const std::filesystem::path& archive,
                            uint32_t empty_crc);

// Archives whose packed headers list millions of items, or a million items
// or folders from a few KiB: each is a few dozen KiB on disk and unpacks to
// far more than a real package's item list. Written into `dir`; the label says
// how the header passes a bound of unpacked to packed header bytes.
struct HeaderBomb {
  const char* label;
  std::filesystem::path path;
};
std::vector<HeaderBomb> WriteHeaderBombs(const std::filesystem::path& dir);

// Runs `body` in a child process and returns its exit code (128 + the
// signal that ended it), or kOverBudget when the child's address space grew
// by more than `budget` bytes over what it started with. The child may take
// 1 GiB more at most and ends after 60 s at most.
inline constexpr int kOverBudget = 124;
int RunWithinMemoryBudget(const std::function<int()>& body, size_t budget);

}  // namespace archive_test

#endif  // COMPONENTS_ARCHIVE_ARCHIVE_TEST_UTIL_H_
