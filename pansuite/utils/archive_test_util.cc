/*
 * Builds 7z archives for extraction tests. MakeProgramTree writes pseudo-code files with set modes
 * and times, and Make7zWith7zz packs that tree by running 7zz. Make7zWithEntries writes the listed
 * entries straight through libarchive's writer, so names and entry kinds are stored exactly as
 * given.
 */
#include "pansuite/utils/archive_test_util.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>

#include "tests/support/test_server.h"

namespace installer_test {

namespace fs = std::filesystem;

namespace {

// A past time with sub-second digits that 7z's 100 ns resolution keeps.
void SetTime(const fs::path& path, int index) {
  struct timespec times[2];
  // times[0] is the access time and times[1] the modification time. For example, index 2 gives a
  // modification time of 1500172807 s plus 123456700 ns.
  times[0].tv_sec = 1600000000 + index * 3600;
  times[0].tv_nsec = 0;
  times[1].tv_sec = 1500000000 + index * 86400 + 7;
  times[1].tv_nsec = 123456700;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Bytes that look like code: compressible, with x86 call patterns for BCJ.
std::string CodeLikeBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // Each step is a linear congruential update. Its top byte picks a value below 23, so the bytes
  // take few distinct values and compress well.
  unsigned state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // Every 16th byte, starting at byte 0, is 0xE8, which gives the BCJ filter call opcodes to
    // convert.
    if (i % 16 == 0)
      bytes[i] = static_cast<char>(0xE8);  // call rel32
    else
      bytes[i] = static_cast<char>((state >> 24) % 23);
  }
  return bytes;
}

}  // namespace

void MakeProgramTree(const fs::path& dir) {
  const char* files[] = {"launcher.exe",      "QVFetra.exe",
                         "QVUnZip.exe",       "7za.dll",
                         "miniblink.dll",     "plugins/ffmpeg/ffmpeg.dll",
                         "CvPaxkitFetra.dll", "Bugsnare_PC3.dll",
                         "BugsnareSend.exe",  "soui-sys-resourced.dll"};
  int index = 0;
  for (const char* name : files) {
    suite_test::WriteFileOrDie(dir / name,
                               CodeLikeBytes(20000 + index * 7919, index));
    SetTime(dir / name, index);
    ++index;
  }
  for (const char* program : {"launcher.exe", "QVFetra.exe", "QVUnZip.exe"})
    fs::permissions(dir / program, fs::perms(0755));
  suite_test::WriteFileOrDie(dir / "empty.txt", "");
  // The index continues past the list, so empty.txt gets its own time.
  SetTime(dir / "empty.txt", index++);
  fs::create_directories(dir / "plugins" / "empty_dir");
}

bool Make7zWith7zz(const fs::path& dir, const fs::path& archive) {
  // BCJ then LZMA2 is the filter chain, -ms=on makes one solid block, -mmt1 uses one thread and
  // -mtm=on stores modification times. -bd, -bso0 and -bsp0 silence 7zz's output.
  std::vector<std::string> argv = {"/usr/bin/7zz",
                                   "a",
                                   "-t7z",
                                   "-bd",
                                   "-bso0",
                                   "-bsp0",
                                   "-m0=BCJ",
                                   "-m1=LZMA2:d=25",
                                   "-ms=on",
                                   "-mmt1",
                                   "-mtm=on",
                                   archive.string(),
                                   "."};
  return suite_test::RunProgram(argv, 120, dir) == 0;
}

bool Make7zWithEntries(const fs::path& archive,
                       const std::vector<Entry>& entries) {
  // archive_write_free runs on every return path, including the early failures.
  std::unique_ptr<struct archive, int (*)(struct archive*)> writer(
      archive_write_new(), archive_write_free);
  if (!writer || archive_write_set_format_7zip(writer.get()) != ARCHIVE_OK ||
      archive_write_open_filename(writer.get(), archive.c_str()) !=
          ARCHIVE_OK) {
    return false;
  }
  for (const Entry& item : entries) {
    std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)>
        entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.name.c_str());
    archive_entry_set_mtime(entry.get(), 1400000000, 0);
    switch (item.kind) {
      case Entry::Kind::kFile:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // Only files take item.mode; directories and links get fixed permissions.
        archive_entry_set_perm(entry.get(), item.mode);
        archive_entry_set_size(entry.get(),
                               static_cast<la_int64_t>(item.data.size()));
        break;
      case Entry::Kind::kDirectory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0755);
        break;
      case Entry::Kind::kSymlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_perm(entry.get(), 0777);
        archive_entry_set_symlink(entry.get(), item.data.c_str());
        break;
    }
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
      return false;
    // An empty file writes no data. A short write counts as a failure.
    if (item.kind == Entry::Kind::kFile && !item.data.empty() &&
        archive_write_data(writer.get(), item.data.data(), item.data.size()) !=
            static_cast<la_ssize_t>(item.data.size())) {
      return false;
    }
  }
  // The 7z writer finishes the archive on close, so only a successful close means the archive is
  // complete.
  return archive_write_close(writer.get()) == ARCHIVE_OK;
}

}  // namespace installer_test
