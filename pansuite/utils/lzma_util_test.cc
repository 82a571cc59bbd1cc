#include "pansuite/utils/lzma_util.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"
#include "components/archive/archive_test_util.h"
#include "gtest/gtest.h"
#include "pansuite/utils/archive_test_util.h"
#include "tests/support/test_server.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using installer_test::Entry;
using suite_test::ScopedTempDir;

// Error lines written while the test runs.
std::vector<std::string>* g_error_lines = nullptr;

bool CaptureErrors(int severity,
                   const char*,
                   int,
                   size_t message_start,
                   const std::string& str) {
  if (g_error_lines && severity >= logging::LOG_ERROR)
    g_error_lines->push_back(str.substr(message_start));
  return true;
}

// Every path below `dir` (relative, '/'-separated) with its kind and, for
// files, its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    std::string key = fs::relative(item.path(), dir).generic_string();
    if (item.is_symlink())
      tree[key] = "<link>";
    else if (item.is_directory())
      tree[key] = "<dir>";
    else
      tree[key] = suite_test::ReadFileOrEmpty(item.path());
  }
  return tree;
}

struct timespec Mtime(const fs::path& path) {
  struct stat info = {};
  lstat(path.c_str(), &info);
  return info.st_mtim;
}

class LzmaUtilTest : public testing::Test {
 protected:
  void SetUp() override {
    g_error_lines = &errors_;
    logging::SetLogMessageHandler(CaptureErrors);
    out_ = root_.path() / "out";
    fs::create_directories(out_);
  }
  void TearDown() override {
    logging::SetLogMessageHandler(nullptr);
    g_error_lines = nullptr;
  }

  // The program tree packed by 7zz; empty path when 7zz is missing.
  fs::path ProgramArchive() {
    fs::path source = root_.path() / "source";
    installer_test::MakeProgramTree(source);
    fs::path archive = root_.path() / "corvell-qv.7z";
    if (!installer_test::Make7zWith7zz(source, archive))
      return {};
    return archive;
  }

  fs::path HandMade(const std::vector<Entry>& entries) {
    fs::path archive = root_.path() / "hand.7z";
    EXPECT_TRUE(installer_test::Make7zWithEntries(archive, entries));
    return archive;
  }

  bool ErrorStartsWith(const std::string& prefix) const {
    for (const std::string& line : errors_) {
      if (line.rfind(prefix, 0) == 0)
        return true;
    }
    return false;
  }

  ScopedTempDir root_;
  fs::path out_;
  std::vector<std::string> errors_;
};

TEST_F(LzmaUtilTest, ProgramArchiveIsExtractedWithItsTimes) {
  fs::path archive = ProgramArchive();
  ASSERT_FALSE(archive.empty()) << "7zz could not pack the tree";
  fs::path source = root_.path() / "source";

  EXPECT_EQ(0u, ExtractArchive(base::FilePath(archive.string()),
                               base::FilePath(out_.string())));
  EXPECT_TRUE(errors_.empty()) << testing::PrintToString(errors_);
  // The same tree: nothing missing, nothing extra (no temporary file).
  EXPECT_EQ(Tree(source), Tree(out_));
  for (const auto& item : fs::recursive_directory_iterator(source)) {
    if (!item.is_regular_file())
      continue;
    fs::path copy = out_ / fs::relative(item.path(), source);
    struct timespec want = Mtime(item.path());
    struct timespec got = Mtime(copy);
    EXPECT_EQ(want.tv_sec, got.tv_sec) << copy;
    EXPECT_EQ(want.tv_nsec, got.tv_nsec) << copy;
    // Programs stay runnable; nothing else of the mode is taken.
    const bool executable = (fs::status(item.path()).permissions() &
                             fs::perms::owner_exec) != fs::perms::none;
    EXPECT_EQ(executable ? fs::perms(0755) : fs::perms(0644),
              fs::status(copy).permissions() & fs::perms::mask)
        << copy;
  }

  // A second extraction replaces every file, longer and shorter ones alike.
  for (const auto& item : fs::recursive_directory_iterator(out_)) {
    if (item.is_regular_file())
      suite_test::WriteFileOrDie(item.path(), std::string(50000, 'x'));
  }
  EXPECT_EQ(0u, ExtractArchive(base::FilePath(archive.string()),
                               base::FilePath(out_.string())));
  EXPECT_EQ(Tree(source), Tree(out_));
}

TEST_F(LzmaUtilTest, ArchiveFailures) {
  fs::path program = ProgramArchive();
  ASSERT_FALSE(program.empty());
  std::string bytes = suite_test::ReadFileOrEmpty(program);
  ASSERT_GT(bytes.size(), 200u);

  std::string damaged = bytes;
  damaged[100] = static_cast<char>(damaged[100] ^ 0x55);
  std::string truncated = bytes.substr(0, bytes.size() / 2);

  struct Case {
    const char* label;
    std::string contents;  // null-less: written as the archive
    bool missing;
    uint32_t result;
    const char* first_error;
  } cases[] = {
      {"missing", "", true, ENOENT, "Unable to open install archive: "},
      {"not 7z", "plain text, not an archive", false, kArchiveInvalid,
       "Error returned by SzArchiveOpen: "},
      {"empty file", "", false, kArchiveInvalid,
       "Error returned by SzArchiveOpen: "},
      {"truncated", truncated, false, kArchiveInvalid, "Error returned by "},
      {"damaged data", damaged, false, kArchiveInvalid,
       "Error returned by SzExtract: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    errors_.clear();
    fs::remove_all(out_);
    fs::create_directories(out_);
    fs::path archive = root_.path() / (std::string(c.label) + ".7z");
    if (!c.missing)
      suite_test::WriteFileOrDie(archive, c.contents);
    EXPECT_EQ(c.result, ExtractArchive(base::FilePath(archive.string()),
                                       base::FilePath(out_.string())));
    ASSERT_FALSE(errors_.empty());
    EXPECT_EQ(0u, errors_.front().rfind(c.first_error, 0)) << errors_.front();
    if (c.result == kArchiveInvalid) {
      EXPECT_TRUE(ErrorStartsWith("Unable to uncompress archive: "));
    }
    // A file whose bytes failed to decode is not left under its name.
    for (const auto& [name, contents] : Tree(out_)) {
      if (contents == "<dir>")
        continue;
      EXPECT_EQ(suite_test::ReadFileOrEmpty(root_.path() / "source" / name),
                contents)
          << name;
    }
  }

  // Nothing open: the archive as a whole fails.
  LzmaArchive archive;
  EXPECT_EQ(kArchiveInvalid, archive.UnpackTo(base::FilePath(out_.string())));
}

// What 7zz makes is unpacked as 7zz unpacks it: an item stored from a pipe
// (the FIFO type; a plain file with its data), and a program packed with
// PPMd behind the x86 filter, with its stored time.
TEST_F(LzmaUtilTest, ArchivesThat7zzMakesUnpackAs7zzUnpacksThem) {
  fs::path stdin_archive, ppmd_archive;
  ASSERT_TRUE(
      archive_test::WriteStdinItemArchive(root_.path(), &stdin_archive));
  ASSERT_TRUE(
      archive_test::WritePpmdProgramArchive(root_.path(), &ppmd_archive));
  for (const fs::path& archive : {stdin_archive, ppmd_archive}) {
    SCOPED_TRACE(archive.filename().string());
    fs::remove_all(out_);
    fs::create_directories(out_);
    const fs::path reference = root_.path() / "reference";
    fs::remove_all(reference);
    ASSERT_TRUE(archive_test::Extract7zz(archive, reference));
    EXPECT_EQ(0u, ExtractArchive(base::FilePath(archive.string()),
                                 base::FilePath(out_.string())));
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    // Compared whole, not printed: the program is megabytes.
    const auto tree = Tree(out_);
    EXPECT_FALSE(tree.empty());
    EXPECT_TRUE(tree == Tree(reference));
    // Files get their stored times; folders none.
    for (const auto& [name, contents] : tree) {
      if (contents != "<dir>") {
        EXPECT_EQ(Mtime(out_ / name).tv_sec, Mtime(reference / name).tv_sec)
            << name;
      }
    }
  }
}

// Methods the decoder does not have fail with 6 before anything is written,
// with the method named in the log.
TEST_F(LzmaUtilTest, UnsupportedMethodsAreNamed) {
  const std::vector<archive_test::UnsupportedMethodArchive> archives =
      archive_test::WriteUnsupportedMethodArchives(root_.path());
  ASSERT_FALSE(archives.empty());
  for (const archive_test::UnsupportedMethodArchive& archive : archives) {
    SCOPED_TRACE(archive.method);
    errors_.clear();
    EXPECT_EQ(kArchiveInvalid,
              ExtractArchive(base::FilePath(archive.path.string()),
                             base::FilePath(out_.string())));
    EXPECT_TRUE(ErrorStartsWith(std::string("Error returned by SzExtract: "
                                            "unsupported method ") +
                                archive.method));
    EXPECT_TRUE(fs::is_empty(out_));
  }
}

TEST_F(LzmaUtilTest, NamesThatLeaveTheOutputDirectoryAreRefused) {
  const char* names[] = {"../escaped.txt",   "a/../../escaped.txt",
                         "/tmp/escaped.txt", "\\escaped.txt",
                         "C:escaped.txt",    "a\\..\\..\\escaped.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    errors_.clear();
    fs::remove_all(out_);
    fs::create_directories(out_ / "a");
    fs::path archive = HandMade({{"first.txt", Entry::Kind::kFile, "one"},
                                 {name, Entry::Kind::kFile, "evil"},
                                 {"last.txt", Entry::Kind::kFile, "two"}});
    EXPECT_EQ(kArchiveInvalid, ExtractArchive(base::FilePath(archive.string()),
                                              base::FilePath(out_.string())));
    // The entries before it are written, it and the rest are not.
    EXPECT_EQ((std::map<std::string, std::string>{{"a", "<dir>"},
                                                  {"first.txt", "one"}}),
              Tree(out_));
    EXPECT_FALSE(fs::exists(root_.path() / "escaped.txt"));
    EXPECT_TRUE(ErrorStartsWith("Unable to uncompress archive: "));
  }
  EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}

TEST_F(LzmaUtilTest, EmptyArchiveDirectoriesAndEmptyFiles) {
  fs::path archive = HandMade({});
  EXPECT_EQ(0u, ExtractArchive(base::FilePath(archive.string()),
                               base::FilePath(out_.string())));
  EXPECT_TRUE(Tree(out_).empty());

  archive = HandMade({{"plugins/", Entry::Kind::kDirectory, ""},
                      {"plugins/ffmpeg/", Entry::Kind::kDirectory, ""},
                      {"deep/er/empty.dat", Entry::Kind::kFile, ""}});
  EXPECT_EQ(0u, ExtractArchive(base::FilePath(archive.string()),
                               base::FilePath(out_.string())));
  EXPECT_EQ((std::map<std::string, std::string>{{"deep", "<dir>"},
                                                {"deep/er", "<dir>"},
                                                {"deep/er/empty.dat", ""},
                                                {"plugins", "<dir>"},
                                                {"plugins/ffmpeg", "<dir>"}}),
            Tree(out_));
  EXPECT_EQ(1400000000, Mtime(out_ / "deep/er/empty.dat").tv_sec);
}

TEST_F(LzmaUtilTest, NoLinkIsFollowedOrCreated) {
  // A link entry becomes a file holding the link's text.
  fs::path archive = HandMade({{"link", Entry::Kind::kSymlink, "/etc/passwd"}});
  EXPECT_EQ(0u, ExtractArchive(base::FilePath(archive.string()),
                               base::FilePath(out_.string())));
  EXPECT_FALSE(fs::is_symlink(out_ / "link"));
  EXPECT_EQ("/etc/passwd", suite_test::ReadFileOrEmpty(out_ / "link"));

  // Links already in the output directory are not followed, neither as a
  // folder on the way nor as the file itself.
  fs::path elsewhere = root_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  suite_test::WriteFileOrDie(elsewhere / "target.dll", "keep");
  fs::remove_all(out_);
  fs::create_directories(out_);
  fs::create_directory_symlink(elsewhere, out_ / "plugins");
  archive = HandMade({{"plugins/target.dll", Entry::Kind::kFile, "evil"}});
  EXPECT_NE(0u, ExtractArchive(base::FilePath(archive.string()),
                               base::FilePath(out_.string())));
  EXPECT_EQ("keep", suite_test::ReadFileOrEmpty(elsewhere / "target.dll"));
  EXPECT_TRUE(ErrorStartsWith("Error returned by CreateFile: "));

  fs::remove_all(out_);
  fs::create_directories(out_);
  fs::create_symlink(elsewhere / "target.dll", out_ / "launcher.exe");
  archive = HandMade({{"launcher.exe", Entry::Kind::kFile, "evil"}});
  EXPECT_EQ(static_cast<uint32_t>(ELOOP),
            ExtractArchive(base::FilePath(archive.string()),
                           base::FilePath(out_.string())));
  EXPECT_EQ("keep", suite_test::ReadFileOrEmpty(elsewhere / "target.dll"));
}

TEST_F(LzmaUtilTest, OutputFailuresGiveTheSystemError) {
  fs::path archive = HandMade({{"sub/file.bin", Entry::Kind::kFile, "data"}});

  // A file where a folder must go.
  suite_test::WriteFileOrDie(out_ / "sub", "in the way");
  EXPECT_EQ(static_cast<uint32_t>(ENOTDIR),
            ExtractArchive(base::FilePath(archive.string()),
                           base::FilePath(out_.string())));
  EXPECT_TRUE(ErrorStartsWith("Error returned by CreateFile: 20"));

  // A missing output directory.
  EXPECT_EQ(static_cast<uint32_t>(ENOENT),
            ExtractArchive(base::FilePath(archive.string()),
                           base::FilePath((root_.path() / "none").string())));

  if (geteuid() == 0) {
    GTEST_SKIP() << "root writes read-only files; the access cases need a "
                    "normal user";
  }
  // An existing read-only file of the same name.
  fs::remove(out_ / "sub");
  suite_test::WriteFileOrDie(out_ / "sub" / "file.bin", "old");
  chmod((out_ / "sub" / "file.bin").c_str(), 0444);
  EXPECT_EQ(static_cast<uint32_t>(EACCES),
            ExtractArchive(base::FilePath(archive.string()),
                           base::FilePath(out_.string())));
  EXPECT_EQ("old", suite_test::ReadFileOrEmpty(out_ / "sub" / "file.bin"));
}

TEST_F(LzmaUtilTest, ShortWriteEndsTheExtraction) {
  // A file-size limit cuts the write short; the next write is refused.
  std::string big(256 * 1024, 'b');
  fs::path archive = HandMade({{"big.bin", Entry::Kind::kFile, big},
                               {"after.bin", Entry::Kind::kFile, "after"}});
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100 * 1024, 100 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    uint32_t result = ExtractArchive(base::FilePath(archive.string()),
                                     base::FilePath(out_.string()));
    _exit(result > 255 ? 255 : static_cast<int>(result));
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(EFBIG, WEXITSTATUS(status));
  EXPECT_FALSE(fs::exists(out_ / "after.bin"));
}

// The item list comes from the headers: stored names are kept as they are
// (a decomposed accent stays decomposed), deletion marks create nothing, a
// "./" entry is the output directory itself, and headers that do not add
// up, an item without a name and an empty file whose CRC is not 0 fail
// before anything is written.
TEST_F(LzmaUtilTest, ItemListOfTheHeaders) {
  const std::string decomposed =
      "caf"
      "e\xCC\x81";
  fs::path source = root_.path() / "names";
  suite_test::WriteFileOrDie(source / (decomposed + ".dll"), "decomposed");
  suite_test::WriteFileOrDie(source / decomposed / "a.txt", "inside");
  fs::path names = root_.path() / "names.7z";
  ASSERT_TRUE(installer_test::Make7zWith7zz(source, names));

  fs::path marks_source = root_.path() / "marks";
  suite_test::WriteFileOrDie(marks_source / "gone.dll", "gone");
  suite_test::WriteFileOrDie(marks_source / "dir" / "inner.txt", "inner");
  ASSERT_TRUE(
      archive_test::Make7z(root_.path() / "base.7z", marks_source, {"-mx1"}));
  fs::remove_all(marks_source);
  fs::create_directories(marks_source);
  ASSERT_TRUE(archive_test::Run7zz(
      {"u", "../base.7z", "-u-", "-up0q3x2z0!../marks.7z"}, marks_source));

  fs::path dot = HandMade({{"./", Entry::Kind::kDirectory, ""},
                           {"a.txt", Entry::Kind::kFile, "a"}});

  // One stored stream in one folder, and an empty item list.
  fs::path damaged = root_.path() / "damaged.7z";
  ASSERT_TRUE(archive_test::Write7zWithHeader(
      damaged,
      std::string("\x01\x04\x06\x00\x01\x09\x05\x00\x07\x0B\x01\x00\x01"
                  "\x01\x00\x0C\x05\x00\x00\x05\x00\x00\x00",
                  23),
      "hello", false));

  // A named file, then an item without a name (7zz stores one from -si).
  fs::path nameless = root_.path() / "nameless.7z";
  suite_test::WriteFileOrDie(root_.path() / "named" / "named.dll", "named");
  suite_test::WriteFileOrDie(root_.path() / "data", "nameless");
  ASSERT_TRUE(installer_test::Make7zWith7zz(root_.path() / "named", nameless));
  ASSERT_EQ(suite_test::RunProgram(
                {"sh", "-c", "7zz u nameless.7z -si -bso0 -bsp0 < data"}, 60,
                root_.path()),
            0);

  fs::path empty_crc_0 = root_.path() / "empty_crc_0.7z";
  ASSERT_TRUE(archive_test::Write7zWithEmptyStream(empty_crc_0, 0));
  fs::path empty_crc_bad = root_.path() / "empty_crc_bad.7z";
  ASSERT_TRUE(archive_test::Write7zWithEmptyStream(empty_crc_bad, 0x12345678));

  struct Case {
    const char* label;
    fs::path archive;
    uint32_t result;
    std::map<std::string, std::string> tree;
    const char* error = "Error returned by SzArchiveOpen: ";
  } cases[] = {
      {"stored names",
       names,
       0,
       {{decomposed, "<dir>"},
        {decomposed + "/a.txt", "inside"},
        {decomposed + ".dll", "decomposed"}}},
      {"deletion marks", root_.path() / "marks.7z", 0, {}},
      {"dot entry", dot, 0, {{"a.txt", "a"}}},
      {"damaged headers", damaged, kArchiveInvalid, {}},
      {"nameless item",
       nameless,
       kArchiveInvalid,
       {},
       "Couldn't get file name"},
      {"empty file, CRC 0", empty_crc_0, 0, {{"a", "hello"}, {"e", ""}}},
      {"empty file, CRC not 0", empty_crc_bad, kArchiveInvalid, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    errors_.clear();
    fs::remove_all(out_);
    fs::create_directories(out_);
    EXPECT_EQ(c.result, ExtractArchive(base::FilePath(c.archive.string()),
                                       base::FilePath(out_.string())));
    EXPECT_EQ(c.tree, Tree(out_));
    if (c.result == kArchiveInvalid) {
      EXPECT_TRUE(!errors_.empty() && errors_.front().rfind(c.error, 0) == 0)
          << testing::PrintToString(errors_);
    }
  }
}

// Files are replaced, never rewritten in place: a process that has the old
// file open (or mapped) keeps reading the old bytes, and a file whose new
// bytes fail keeps its old content.
TEST_F(LzmaUtilTest, FilesAreReplacedOnlyWhenComplete) {
  fs::path source = root_.path() / "source";
  suite_test::WriteFileOrDie(source / "a.dll", "new library");
  suite_test::WriteFileOrDie(source / "launcher.exe",
                             "new launcher " + std::string(4000, 'L'));
  fs::path good = root_.path() / "good.7z";
  ASSERT_TRUE(archive_test::Make7z(good, source, {"-mx0"}));
  fs::path bad = root_.path() / "bad.7z";
  fs::copy_file(good, bad);
  const size_t at = suite_test::ReadFileOrEmpty(bad).find("new launcher");
  ASSERT_NE(at, std::string::npos);
  archive_test::FlipByte(bad, at + 100);

  suite_test::WriteFileOrDie(out_ / "a.dll", "old library");
  suite_test::WriteFileOrDie(out_ / "launcher.exe", "old launcher");
  const int running = open((out_ / "a.dll").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);

  EXPECT_EQ(kArchiveInvalid, ExtractArchive(base::FilePath(bad.string()),
                                            base::FilePath(out_.string())));
  EXPECT_EQ("old launcher", suite_test::ReadFileOrEmpty(out_ / "launcher.exe"));

  EXPECT_EQ(0u, ExtractArchive(base::FilePath(good.string()),
                               base::FilePath(out_.string())));
  EXPECT_EQ(Tree(source), Tree(out_));  // no temporary file is left
  char old_bytes[32] = {};
  EXPECT_EQ(11, pread(running, old_bytes, sizeof(old_bytes), 0));
  EXPECT_STREQ("old library", old_bytes);
  close(running);
}

// Packed headers padded to pass the bound of unpacked to packed bytes
// (random filler in a property, junk after the end of the header's stream)
// are refused at once, with less than 100 MiB more address space than the
// process had, and nothing is written.
TEST_F(LzmaUtilTest, HeaderBombsAreRefusedWithinAMemoryBudget) {
  const std::vector<archive_test::HeaderBomb> bombs =
      archive_test::WriteHeaderBombs(root_.path());
  ASSERT_FALSE(bombs.empty());
  for (const archive_test::HeaderBomb& bomb : bombs) {
    SCOPED_TRACE(bomb.label);
    ASSERT_LT(fs::file_size(bomb.path), 64u * 1024);
    const int code = archive_test::RunWithinMemoryBudget(
        [&] {
          uint32_t result = ExtractArchive(base::FilePath(bomb.path.string()),
                                           base::FilePath(out_.string()));
          return result > 255 ? 255 : static_cast<int>(result);
        },
        100u << 20);
    EXPECT_EQ(code, static_cast<int>(kArchiveInvalid));
    EXPECT_TRUE(Tree(out_).empty());
  }
}

// When the process `pid` started, in clock ticks since boot.
std::string StartTicks(pid_t pid) {
  const std::string stat =
      suite_test::ReadFileOrEmpty("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i)
    fields >> field;
  return field;
}

// A setup that was killed while it wrote a file leaves that file's
// temporary copy; the next extraction into the folder removes it, also when
// the dead setup's process id belongs to a live process again, and leaves
// alone the temporary files of a setup that still runs.
TEST_F(LzmaUtilTest, LeftoversOfAKilledSetupAreRemoved) {
  fs::path source = root_.path() / "source";
  suite_test::WriteFileOrDie(source / "small.dll", "small");
  suite_test::WriteFileOrDie(source / "sub" / "big.bin",
                             std::string(256 * 1024, 'b'));
  fs::path archive = root_.path() / "pkg.7z";
  ASSERT_TRUE(archive_test::Make7z(archive, source, {"-mx0"}));

  // Killed by the file-size limit in the middle of sub/big.bin.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit = {100 * 1024, 100 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    ExtractArchive(base::FilePath(archive.string()),
                   base::FilePath(out_.string()));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(out_)) {
      const std::string name = item.path().filename().string();
      if (name.rfind(".setup-", 0) == 0)
        names.push_back(fs::relative(item.path(), out_).string());
    }
    return names;
  };
  ASSERT_EQ(leftovers().size(), 1u);
  // The file of a setup that still runs (the test's parent stands in).
  const std::string parent_start = StartTicks(getppid());
  ASSERT_FALSE(parent_start.empty());
  const std::string running = "sub/.setup-" + std::to_string(getppid()) + "-" +
                              parent_start + "-999.tmp";
  suite_test::WriteFileOrDie(out_ / running, "being written");
  // Files of dead runs whose ids now belong to live processes that started
  // at other times: this test's own and its parent's.
  for (pid_t pid : {getpid(), getppid()}) {
    suite_test::WriteFileOrDie(
        out_ / "sub" /
            (".setup-" + std::to_string(pid) + "-1" + parent_start + "-3.tmp"),
        std::string(4096, 'x'));
  }
  ASSERT_EQ(leftovers().size(), 4u);

  EXPECT_EQ(0u, ExtractArchive(base::FilePath(archive.string()),
                               base::FilePath(out_.string())));
  EXPECT_EQ(leftovers(), std::vector<std::string>{running});
  fs::remove(out_ / running);
  EXPECT_EQ(Tree(source), Tree(out_));
}

}  // namespace
}  // namespace installer
