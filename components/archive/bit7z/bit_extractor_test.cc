#include "components/archive/bit7z/bit_extractor.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "components/archive/archive_test_util.h"
#include "components/archive/bit7z/bit_exception.h"
#include "gtest/gtest.h"
#include "tests/support/test_server.h"

namespace bit7z {
namespace {

namespace fs = std::filesystem;
using archive_test::Make7z;
using archive_test::MakeSampleTree;
using archive_test::ReadTree;
using archive_test::Run7zz;

constexpr time_t kSampleTime = 1614834367;
const char kLibrary[] = SUITE_BIN_DIR "/7za.dll";

struct Events {
  std::vector<std::string> log;  // "T", "F:<name>", "P" in call order
  uint64_t total = 0;
  std::vector<uint64_t> progress;
  std::vector<std::string> files;
  bool wrote_before_total = false;
};

// Extracts and returns the thrown code, or nothing on success.
std::optional<int> Extract(const fs::path& archive,
                           const fs::path& out,
                           OverwriteMode mode,
                           Events* events) {
  Bit7zLibrary library(kLibrary);
  BitExtractor extractor(library, BitFormat::SevenZip);
  extractor.setOverwriteMode(mode);
  extractor.setTotalCallback([&](uint64_t total) {
    events->log.push_back("T");
    events->total = total;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(out, ec);
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_regular_file())
        events->wrote_before_total = true;
    }
  });
  extractor.setProgressCallback([&](uint64_t done) {
    events->log.push_back("P");
    events->progress.push_back(done);
    return true;
  });
  extractor.setFileCallback([&](const std::string& name) {
    events->log.push_back("F:" + name);
    events->files.push_back(name);
  });
  try {
    extractor.extract(archive.string(), out.string());
  } catch (const BitException& e) {
    EXPECT_NE(std::string(e.what()), "");
    return e.code();
  }
  return std::nullopt;
}

// Temporary names of unfinished files must never stay behind.
bool HasTempFiles(const fs::path& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename().string().rfind(".7za-", 0) == 0)
      return true;
  }
  return false;
}

time_t MtimeOf(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

uint64_t SumOfFileSizes(const fs::path& dir) {
  uint64_t sum = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      sum += entry.file_size();
  }
  return sum;
}

struct Method {
  const char* name;
  std::vector<std::string> switches;
  const char* archive_name;
};

void PrintTo(const Method& method, std::ostream* os) {
  *os << method.name;
}

class BitExtractorMethodTest : public testing::TestWithParam<Method> {};

TEST_P(BitExtractorMethodTest, UnpacksByteIdenticalWithTimesAndCallbacks) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path out = temp.path() / "out";
  MakeSampleTree(src);
  ASSERT_TRUE(Make7z(temp.path() / "pkg.7z", src, GetParam().switches));
  const fs::path archive = temp.path() / GetParam().archive_name;
  ASSERT_TRUE(fs::exists(archive));
  fs::create_directories(out);

  Events events;
  EXPECT_EQ(Extract(archive, out, OverwriteMode::Overwrite, &events),
            std::nullopt);

  EXPECT_EQ(ReadTree(out), ReadTree(src));
  EXPECT_EQ(MtimeOf(out / "readme.txt"), kSampleTime);
  EXPECT_EQ(MtimeOf(out / "数据"), kSampleTime);
  EXPECT_EQ(MtimeOf(out / "empty_dir"), kSampleTime);
  EXPECT_EQ(MtimeOf(out / "data" / "empty.bin"), kSampleTime);
  EXPECT_FALSE(HasTempFiles(out));

  // The total comes first, before any file exists, and is the sum of sizes.
  ASSERT_FALSE(events.log.empty());
  EXPECT_EQ(events.log.front(), "T");
  EXPECT_FALSE(events.wrote_before_total);
  EXPECT_EQ(events.total, SumOfFileSizes(src));
  // Every item is announced by its stored name.
  for (const char* name : {"数据/中文文件名.txt", "空目录", "empty_dir",
                           "data/empty.bin", "data/big.dat"}) {
    EXPECT_NE(std::find(events.files.begin(), events.files.end(), name),
              events.files.end())
        << name;
  }
  // Progress rises; the full total comes once, as the very last call.
  ASSERT_FALSE(events.progress.empty());
  EXPECT_EQ(events.log.back(), "P");
  EXPECT_EQ(events.progress.back(), events.total);
  for (size_t i = 1; i < events.progress.size(); ++i)
    EXPECT_LT(events.progress[i - 1], events.progress[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Methods,
    BitExtractorMethodTest,
    testing::Values(
        Method{"SolidLzma2Bcj",
               {"-t7z", "-m0=BCJ", "-m1=LZMA2", "-ms=on", "-mx5"},
               "pkg.7z"},
        Method{"Bcj2",
               {"-t7z", "-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA",
                "-mb0s0:1", "-mb0s1:2", "-mb0s2:3"},
               "pkg.7z"},
        Method{"PpmdBcj", {"-t7z", "-m0=BCJ", "-m1=PPMd"}, "pkg.7z"},
        Method{"Volumes", {"-t7z", "-ms=on", "-mx1", "-v40k"}, "pkg.7z.001"},
        Method{"StoredVolumes", {"-t7z", "-mx0", "-v100k"}, "pkg.7z.001"}),
    [](const testing::TestParamInfo<Method>& info) { return info.param.name; });

TEST(BitExtractorTest, OverwritesExistingFilesOnlyWhenAsked) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path out = temp.path() / "out";
  MakeSampleTree(src);
  ASSERT_TRUE(Make7z(temp.path() / "pkg.7z", src, {"-mx1"}));
  suite_test::WriteFileOrDie(out / "readme.txt", std::string(100000, 'x'));
  chmod((out / "readme.txt").c_str(), 0444);
  suite_test::WriteFileOrDie(out / "keep.txt", "mine");

  Events refused;
  EXPECT_EQ(Extract(temp.path() / "pkg.7z", out, OverwriteMode::None, &refused),
            sevenzip::kTargetExists);
  EXPECT_EQ(suite_test::ReadFileOrEmpty(out / "readme.txt"),
            std::string(100000, 'x'));

  Events events;
  EXPECT_EQ(
      Extract(temp.path() / "pkg.7z", out, OverwriteMode::Overwrite, &events),
      std::nullopt);
  EXPECT_EQ(suite_test::ReadFileOrEmpty(out / "readme.txt"),
            "hello, package\n");
  EXPECT_EQ(suite_test::ReadFileOrEmpty(out / "keep.txt"), "mine");
  EXPECT_FALSE(HasTempFiles(out));
}

// Finds `needle` in the file at `path`; npos when absent.
size_t FindInFile(const fs::path& path, const std::string& needle) {
  return suite_test::ReadFileOrEmpty(path).find(needle);
}

struct Damage {
  const char* name;
  std::vector<std::string> switches;
  const char* archive_name;
  // Spoils the archive set in `dir`.
  void (*spoil)(const fs::path& dir);
  std::vector<int> codes;  // acceptable BitException codes
  bool big_file_absent;    // data/big.dat is the file hit (or none is made)
};

void PrintTo(const Damage& damage, std::ostream* os) {
  *os << damage.name;
}

class BitExtractorDamageTest : public testing::TestWithParam<Damage> {};

TEST_P(BitExtractorDamageTest, FailsWithoutCompleteLookingFiles) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path out = temp.path() / "out";
  const fs::path pack = temp.path() / "pack";
  MakeSampleTree(src);
  fs::create_directories(pack);
  ASSERT_TRUE(Make7z(pack / "pkg.7z", src, GetParam().switches));
  GetParam().spoil(pack);

  Events events;
  std::optional<int> code = Extract(pack / GetParam().archive_name, out,
                                    OverwriteMode::Overwrite, &events);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(std::find(GetParam().codes.begin(), GetParam().codes.end(), *code),
            GetParam().codes.end())
      << "code " << *code;
  EXPECT_FALSE(HasTempFiles(out));
  // The damaged file never appears under its own name, and the full total
  // (success) is never reported.
  if (GetParam().big_file_absent) {
    EXPECT_FALSE(fs::exists(out / "data" / "big.dat"));
  }
  for (uint64_t done : events.progress)
    EXPECT_LT(done, events.total);
}

void FlipInBigFile(const fs::path& dir) {
  const fs::path archive = dir / "pkg.7z";
  size_t at = FindInFile(archive, "line 7919 of the data");
  ASSERT_NE(at, std::string::npos);
  archive_test::FlipByte(archive, at + 3);
}

void FlipInMiddle(const fs::path& dir) {
  const fs::path archive = dir / "pkg.7z";
  archive_test::FlipByte(archive, fs::file_size(archive) * 2 / 5);
}

void Truncate(const fs::path& dir) {
  const fs::path archive = dir / "pkg.7z";
  fs::resize_file(archive, fs::file_size(archive) / 2);
}

void RemoveSecondVolume(const fs::path& dir) {
  fs::remove(dir / "pkg.7z.002");
}

void RemoveLastVolume(const fs::path& dir) {
  int last = 1;
  while (fs::exists(dir / ("pkg.7z.00" + std::to_string(last + 1))))
    ++last;
  ASSERT_GE(last, 3);
  fs::remove(dir / ("pkg.7z.00" + std::to_string(last)));
}

void SwapVolumes(const fs::path& dir) {
  fs::rename(dir / "pkg.7z.002", dir / "tmp");
  fs::rename(dir / "pkg.7z.003", dir / "pkg.7z.002");
  fs::rename(dir / "tmp", dir / "pkg.7z.003");
}

void NotAnArchive(const fs::path& dir) {
  suite_test::WriteFileOrDie(dir / "pkg.7z", "this is not an archive\n");
}

void RemoveArchive(const fs::path& dir) {
  fs::remove(dir / "pkg.7z");
}

INSTANTIATE_TEST_SUITE_P(
    Damages,
    BitExtractorDamageTest,
    testing::Values(
        // Stored data: the flipped byte is found only by the file's CRC,
        // after all its bytes were handed over.
        Damage{"CrcMismatch",
               {"-mx0"},
               "pkg.7z",
               FlipInBigFile,
               {sevenzip::kDataError},
               true},
        Damage{"DamagedSolidBlock",
               {"-ms=on", "-mx5"},
               "pkg.7z",
               FlipInMiddle,
               {sevenzip::kDataError},
               false},
        Damage{"Truncated",
               {"-mx1"},
               "pkg.7z",
               Truncate,
               {sevenzip::kCannotOpenArchive, sevenzip::kDataError},
               true},
        Damage{"MissingMiddleVolume",
               {"-mx0", "-v100k"},
               "pkg.7z.001",
               RemoveSecondVolume,
               {sevenzip::kMissingVolume},
               true},
        Damage{"MissingLastVolume",
               {"-mx0", "-v100k"},
               "pkg.7z.001",
               RemoveLastVolume,
               {sevenzip::kMissingVolume},
               true},
        Damage{"SwappedVolumes",
               {"-mx0", "-v100k"},
               "pkg.7z.001",
               SwapVolumes,
               {sevenzip::kDataError, sevenzip::kCannotOpenArchive},
               false},
        Damage{"NotAnArchive",
               {"-mx1"},
               "pkg.7z",
               NotAnArchive,
               {sevenzip::kCannotOpenArchive},
               true},
        Damage{"Absent",
               {"-mx1"},
               "pkg.7z",
               RemoveArchive,
               {sevenzip::kCannotOpenArchive},
               true}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

// Items that would land outside the output directory are refused before
// anything is written.
TEST(BitExtractorTest, RefusesNamesThatLeaveTheOutputDirectory) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path out = temp.path() / "a" / "out";
  suite_test::WriteFileOrDie(src / "first.txt", "1");
  suite_test::WriteFileOrDie(src / "evil.txt", "evil");
  ASSERT_TRUE(Make7z(temp.path() / "climb.7z", src, {"-mx1"}));
  ASSERT_TRUE(
      Run7zz({"rn", "climb.7z", "evil.txt", "../evil.txt"}, temp.path()));
  ASSERT_TRUE(Run7zz({"a", "abs.7z", "-spf", (src / "evil.txt").string()},
                     temp.path()));
  fs::remove(src / "evil.txt");

  for (const char* name : {"climb.7z", "abs.7z"}) {
    SCOPED_TRACE(name);
    Events events;
    EXPECT_EQ(
        Extract(temp.path() / name, out, OverwriteMode::Overwrite, &events),
        sevenzip::kUnsafeEntry);
    EXPECT_FALSE(fs::exists(temp.path() / "a" / "evil.txt"));
    EXPECT_FALSE(fs::exists(src / "evil.txt"));
    EXPECT_FALSE(fs::exists(out / "first.txt"));
  }
}

// A link stored in the archive is written as a file holding its text, so a
// later item "link/x" cannot be sent through it.
TEST(BitExtractorTest, StoredLinkCannotRedirectLaterItems) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path outside = temp.path() / "outside";
  const fs::path out = temp.path() / "out";
  fs::create_directories(outside);
  fs::create_directories(src);
  fs::create_directory_symlink(outside, src / "lnk");
  suite_test::WriteFileOrDie(src / "b" / "evil.txt", "evil");
  ASSERT_TRUE(Make7z(temp.path() / "link.7z", src, {"-mx1", "-snl"}));
  ASSERT_TRUE(
      Run7zz({"rn", "link.7z", "b/evil.txt", "lnk/evil.txt"}, temp.path()));

  Events events;
  Extract(temp.path() / "link.7z", out, OverwriteMode::Overwrite, &events);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::is_symlink(out / "lnk"));
  EXPECT_FALSE(HasTempFiles(out));
}

// Links already in the output tree were made by the user (a game folder
// moved to another disk): they are followed, whether the output directory
// itself or a folder inside it is the link.
TEST(BitExtractorTest, FollowsLinksTheUserMade) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path other_disk = temp.path() / "other_disk";
  suite_test::WriteFileOrDie(src / "sub" / "file.txt", "data");
  suite_test::WriteFileOrDie(src / "top.txt", "top");
  ASSERT_TRUE(Make7z(temp.path() / "pkg.7z", src, {"-mx1"}));
  fs::create_directories(other_disk / "game");
  fs::create_directories(other_disk / "sub");
  fs::create_directory_symlink(other_disk / "game", temp.path() / "out");
  fs::create_directory_symlink(other_disk / "sub", other_disk / "game" / "sub");

  Events events;
  EXPECT_EQ(Extract(temp.path() / "pkg.7z", temp.path() / "out",
                    OverwriteMode::Overwrite, &events),
            std::nullopt);
  EXPECT_EQ(suite_test::ReadFileOrEmpty(other_disk / "game" / "top.txt"),
            "top");
  EXPECT_EQ(suite_test::ReadFileOrEmpty(other_disk / "sub" / "file.txt"),
            "data");
  EXPECT_TRUE(fs::is_symlink(other_disk / "game" / "sub"));
  EXPECT_FALSE(HasTempFiles(other_disk));
}

// An extraction killed in the middle of a file (the launcher kills the
// unzip worker by name) leaves no temporary file that outlives it: the next
// extraction into the same folder ends with nothing but the package.
TEST(BitExtractorTest, KilledExtractionLeavesNoTemporaryFiles) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path out = temp.path() / "out";
  std::string big(1 << 20, '\0');
  uint32_t state = 12345;
  for (char& c : big) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  suite_test::WriteFileOrDie(src / "data" / "big.bin", big);
  suite_test::WriteFileOrDie(src / "small.txt", "small");
  ASSERT_TRUE(Make7z(temp.path() / "pkg.7z", src, {"-mx0"}));

  for (int kill_round = 0; kill_round < 2; ++kill_round) {
    pid_t pid = fork();
    if (pid == 0) {
      Bit7zLibrary library(kLibrary);
      BitExtractor extractor(library, BitFormat::SevenZip);
      extractor.setOverwriteMode(OverwriteMode::Overwrite);
      extractor.setProgressCallback([](uint64_t done) {
        if (done > 0)
          raise(SIGKILL);  // Killed with a file half written.
        return true;
      });
      try {
        extractor.extract((temp.path() / "pkg.7z").string(), out.string());
      } catch (const BitException&) {
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  Events events;
  ASSERT_EQ(
      Extract(temp.path() / "pkg.7z", out, OverwriteMode::Overwrite, &events),
      std::nullopt);
  EXPECT_FALSE(HasTempFiles(out));
  EXPECT_EQ(ReadTree(out), ReadTree(src));
}

TEST(BitExtractorTest, WriteFailureIsReported) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path out = temp.path() / "out";
  suite_test::WriteFileOrDie(src / "sub" / "file.txt", "data");
  ASSERT_TRUE(Make7z(temp.path() / "pkg.7z", src, {"-mx1"}));
  // A file stands where the archive needs a folder.
  suite_test::WriteFileOrDie(out / "sub", "in the way");
  Events events;
  EXPECT_EQ(
      Extract(temp.path() / "pkg.7z", out, OverwriteMode::Overwrite, &events),
      sevenzip::kWriteFailed);
  EXPECT_EQ(suite_test::ReadFileOrEmpty(out / "sub"), "in the way");
}

// Switches that send an archive to the parallel decoder, and to the general
// reader.
const std::vector<std::string> kOwnReader = {"-mx1"};
const std::vector<std::string> kGeneralReader = {"-m0=BZip2"};

// An item without a name ("" as stored) is made by no packer and has no
// place in the output tree: the archive is refused before anything is
// written, whichever reader would unpack it. Items naming the output folder
// itself (".", "./") are not written, and nothing else is lost.
TEST(BitExtractorTest, NamelessItemsAreRefusedAndDotItemsSkipped) {
  struct Case {
    const char* name;
    const char* stored_name;  // nullptr: the nameless item 7zz adds from -si
    const std::vector<std::string>* switches;
    std::optional<int> code;
  } cases[] = {
      {"empty name", nullptr, &kOwnReader, sevenzip::kDataError},
      {"dot", ".", &kOwnReader, std::nullopt},
      {"dot slash", "./", &kOwnReader, std::nullopt},
      {"dot, general reader", ".", &kGeneralReader, std::nullopt},
      {"empty name, general reader", nullptr, &kGeneralReader,
       sevenzip::kDataError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_test::ScopedTempDir temp;
    const fs::path out = temp.path() / "out";
    suite_test::WriteFileOrDie(temp.path() / "f", "named file\n");
    suite_test::WriteFileOrDie(temp.path() / "data", "nameless data\n");
    std::vector<std::string> args = {"a", "x.7z", "f"};
    args.insert(args.end(), c.switches->begin(), c.switches->end());
    ASSERT_TRUE(Run7zz(args, temp.path()));
    if (c.stored_name) {
      args = {"a", "x.7z", "data"};
      args.insert(args.end(), c.switches->begin(), c.switches->end());
      ASSERT_TRUE(Run7zz(args, temp.path()));
      ASSERT_TRUE(Run7zz({"rn", "x.7z", "data", c.stored_name}, temp.path()));
    } else {
      std::string command = "7zz u x.7z -si -bso0 -bsp0";
      for (const std::string& s : *c.switches)
        command += " " + s;
      ASSERT_EQ(suite_test::RunProgram({"sh", "-c", command + " < data"}, 60,
                                       temp.path()),
                0);
    }
    fs::create_directories(out);
    Events events;
    EXPECT_EQ(
        Extract(temp.path() / "x.7z", out, OverwriteMode::Overwrite, &events),
        c.code);
    if (c.code) {
      EXPECT_TRUE(ReadTree(out).empty());
      EXPECT_TRUE(events.files.empty());
    } else {
      EXPECT_EQ(ReadTree(out),
                (std::map<std::string, std::string>{{"f", "named file\n"}}));
      EXPECT_EQ(events.files, std::vector<std::string>{"f"});
    }
    EXPECT_FALSE(HasTempFiles(out));
  }
}

// The CRC of an empty file can only be that of nothing (0): any other is
// damage like every other CRC mismatch, found before anything is written.
TEST(BitExtractorTest, EmptyFileWithAWrongCrcIsRefused) {
  struct Case {
    uint32_t crc;
    std::optional<int> code;
    std::map<std::string, std::string> tree;
  } cases[] = {
      {0, std::nullopt, {{"a", "hello"}, {"e", ""}}},
      {0x12345678, sevenzip::kDataError, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crc);
    suite_test::ScopedTempDir temp;
    const fs::path out = temp.path() / "out";
    ASSERT_TRUE(
        archive_test::Write7zWithEmptyStream(temp.path() / "x.7z", c.crc));
    fs::create_directories(out);
    Events events;
    EXPECT_EQ(
        Extract(temp.path() / "x.7z", out, OverwriteMode::Overwrite, &events),
        c.code);
    EXPECT_EQ(ReadTree(out), c.tree);
  }
}

// Names are written as stored, only converted to UTF-8: a decomposed accent
// stays decomposed whichever coders the packer chose.
class BitExtractorNameTest
    : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BitExtractorNameTest, WritesStoredNames) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  const fs::path out = temp.path() / "out";
  const std::string decomposed =
      "caf"
      "e\xCC\x81";
  const std::string composed = "caf\xC3\xA9";
  suite_test::WriteFileOrDie(src / (decomposed + ".txt"), "decomposed");
  suite_test::WriteFileOrDie(src / (composed + ".txt"), "composed");
  suite_test::WriteFileOrDie(src / decomposed / "x.exe", "program");
  ASSERT_TRUE(Make7z(temp.path() / "pkg.7z", src, GetParam()));
  fs::create_directories(out);
  Events events;
  ASSERT_EQ(
      Extract(temp.path() / "pkg.7z", out, OverwriteMode::Overwrite, &events),
      std::nullopt);
  EXPECT_EQ(ReadTree(out), ReadTree(src));
  EXPECT_NE(
      std::find(events.files.begin(), events.files.end(), decomposed + ".txt"),
      events.files.end());
}

INSTANTIATE_TEST_SUITE_P(Coders,
                         BitExtractorNameTest,
                         testing::Values(std::vector<std::string>{"-mx1"},
                                         std::vector<std::string>{"-mx9"},
                                         std::vector<std::string>{"-m0=BZip2"},
                                         std::vector<std::string>{"-m0=PPMd"},
                                         std::vector<std::string>{
                                             "-m0=Deflate"}));

// An update archive's deletion marks are never created as files or
// folders.
TEST(BitExtractorTest, DeletionMarksAreNotCreated) {
  struct Case {
    const char* name;
    const std::vector<std::string>* switches;
    bool change_kept;  // the update holds a changed file besides the marks
    std::optional<int> code;
    std::map<std::string, std::string> tree;
  } cases[] = {
      {"marks only", &kOwnReader, false, std::nullopt, {}},
      {"marks and data",
       &kOwnReader,
       true,
       std::nullopt,
       {{"kept.txt", "new"}}},
      // libarchive refuses the headers of such an update outright.
      {"general reader", &kGeneralReader, true, sevenzip::kDataError, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_test::ScopedTempDir temp;
    const fs::path src = temp.path() / "src";
    const fs::path out = temp.path() / "out";
    suite_test::WriteFileOrDie(src / "kept.txt", "old");
    suite_test::WriteFileOrDie(src / "gone.txt", "gone");
    suite_test::WriteFileOrDie(src / "dir" / "inner.txt", "inner");
    ASSERT_TRUE(Make7z(temp.path() / "base.7z", src, *c.switches));
    fs::remove(src / "gone.txt");
    fs::remove_all(src / "dir");
    if (c.change_kept)
      suite_test::WriteFileOrDie(src / "kept.txt", "new");
    std::vector<std::string> args = {"u", "../base.7z", "-u-",
                                     "-up0q3x2z0!../diff.7z"};
    args.insert(args.end(), c.switches->begin(), c.switches->end());
    args.push_back("*");
    ASSERT_TRUE(Run7zz(args, src));
    fs::create_directories(out);
    Events events;
    EXPECT_EQ(Extract(temp.path() / "diff.7z", out, OverwriteMode::Overwrite,
                      &events),
              c.code);
    EXPECT_EQ(ReadTree(out), c.tree);
  }
}

// Headers that list fewer items than they have data streams (no item at
// all here) are damaged: never a success with nothing written.
TEST(BitExtractorTest, DamagedHeadersAreNotASuccess) {
  suite_test::ScopedTempDir temp;
  // One stored stream of 5 bytes in one folder, and an empty item list.
  const std::string header = std::string(
      "\x01\x04\x06\x00\x01\x09\x05\x00\x07\x0B\x01\x00\x01\x01\x00"
      "\x0C\x05\x00\x00\x05\x00\x00\x00",
      23);
  ASSERT_TRUE(archive_test::Write7zWithHeader(temp.path() / "x.7z", header,
                                              "hello", false));
  Events events;
  EXPECT_EQ(Extract(temp.path() / "x.7z", temp.path() / "out",
                    OverwriteMode::Overwrite, &events),
            sevenzip::kDataError);
  EXPECT_TRUE(events.progress.empty());
}

// Counts in tiny headers are bounded by the header bytes that follow them:
// the archive is refused at once, within a small address-space limit.
TEST(BitExtractorTest, HugeCountsInTinyHeadersAreRefusedCheaply) {
  using archive_test::SevenZipNumber;
  // A plain header claiming 2^24 folders.
  std::string folders = "\x01\x04\x07\x0B" + SevenZipNumber(1 << 24);
  folders += std::string(1, '\0');
  for (int i = 0; i < 10; ++i)
    folders += std::string("\x01\x01\x00", 3);
  // A packed header of 2^24 empty files: a few KiB on disk.
  const size_t bits = (1 << 24) / 8;
  std::string files = "\x01\x05" + SevenZipNumber(1 << 24);
  files += "\x0E" + SevenZipNumber(bits) + std::string(bits, '\xFF');
  files += "\x0F" + SevenZipNumber(bits) + std::string(bits, '\xFF');
  // The same with an empty name for each: 5 KiB of packed header.
  std::string named = files;
  const std::string names(1 + 2 * (1 << 24), '\0');
  named += "\x11" + SevenZipNumber(names.size()) + names;
  files += std::string(2, '\0');
  named += std::string(2, '\0');
  struct Case {
    const char* name;
    const std::string* header;
    bool packed;
  } cases[] = {{"folders", &folders, false},
               {"files", &files, true},
               {"named files", &named, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_test::ScopedTempDir temp;
    const fs::path archive = temp.path() / "x.7z";
    ASSERT_TRUE(
        archive_test::Write7zWithHeader(archive, *c.header, "", c.packed));
    ASSERT_LT(fs::file_size(archive), 64u * 1024);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Bit7zLibrary library(kLibrary);
      struct rlimit limit = {512u << 20, 512u << 20};
      setrlimit(RLIMIT_AS, &limit);
      BitExtractor extractor(library, BitFormat::SevenZip);
      try {
        extractor.extract(archive.string(), (temp.path() / "out").string());
      } catch (const BitException& e) {
        _exit(e.code());
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), sevenzip::kDataError);
  }
}

// Packed headers padded to pass the bound of unpacked to packed bytes
// (random filler in a property, junk after the end of the header's stream)
// are refused at once, with less than 100 MiB more address space than the
// process had.
TEST(BitExtractorTest, HeaderBombsAreRefusedWithinAMemoryBudget) {
  suite_test::ScopedTempDir temp;
  const std::vector<archive_test::HeaderBomb> bombs =
      archive_test::WriteHeaderBombs(temp.path());
  ASSERT_FALSE(bombs.empty());
  // Loaded before the budget counts.
  Bit7zLibrary library(kLibrary);
  for (const archive_test::HeaderBomb& bomb : bombs) {
    SCOPED_TRACE(bomb.label);
    ASSERT_LT(fs::file_size(bomb.path), 64u * 1024);
    const fs::path out = temp.path() / "out";
    const int code = archive_test::RunWithinMemoryBudget(
        [&] {
          BitExtractor extractor(library, BitFormat::SevenZip);
          extractor.setOverwriteMode(OverwriteMode::Overwrite);
          try {
            extractor.extract(bomb.path.string(), out.string());
          } catch (const BitException& e) {
            return e.code();
          }
          return 0;
        },
        100u << 20);
    EXPECT_EQ(code, sevenzip::kDataError);
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));
  }
}

// Methods the decoders do not have are refused before anything is written,
// under the method's name.
TEST(BitExtractorTest, UnsupportedMethodsAreNamed) {
  suite_test::ScopedTempDir temp;
  const std::vector<archive_test::UnsupportedMethodArchive> archives =
      archive_test::WriteUnsupportedMethodArchives(temp.path());
  ASSERT_FALSE(archives.empty());
  Bit7zLibrary library(kLibrary);
  for (const archive_test::UnsupportedMethodArchive& archive : archives) {
    SCOPED_TRACE(archive.method);
    const fs::path out = temp.path() / "out";
    BitExtractor extractor(library, BitFormat::SevenZip);
    try {
      extractor.extract(archive.path.string(), out.string());
      ADD_FAILURE() << "unpacked";
    } catch (const BitException& e) {
      EXPECT_EQ(e.code(), sevenzip::kDataError);
      EXPECT_EQ(std::string(e.what()).rfind(
                    std::string("unsupported method: ") + archive.method, 0),
                0u)
          << e.what();
    }
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));
  }
}

TEST(Bit7zLibraryTest, LoadFailuresRaiseTheKitTexts) {
  struct Case {
    const char* path;
    const char* text;
    int code;
  } cases[] = {
      {"/nonexistent/7za.dll", "Failed to load the 7-zip library",
       kLoadLibraryFailed},
      {"libz.so.1", "Failed to get CreateObject function",
       kCreateObjectMissing},
  };
  for (const Case& c : cases) {
    try {
      Bit7zLibrary library(c.path);
      ADD_FAILURE() << c.path << " loaded";
    } catch (const BitException& e) {
      EXPECT_STREQ(e.what(), c.text);
      EXPECT_EQ(e.code(), c.code);
    }
  }
}

}  // namespace
}  // namespace bit7z
