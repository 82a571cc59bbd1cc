/*
 * Checks the parallel extractor against libarchive's 7z reader, used as the reference. Each
 * parameterized case builds a source tree and packs it with Make7z under its own switches. It then
 * checks how many decode jobs the archive splits into at a 1 MiB target, and extracts it with 1
 * and then 4 threads. The output must match the source files and the reference's names, order,
 * kinds, permissions, times, total and progress. Further tests cover job ordering by cost,
 * archives the layout reader must not mark parallel, and how damage or a cancel ends an
 * extraction.
 */
#include "components/archive/engine/parallel_extractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "components/archive/archive_test_util.h"
#include "components/archive/engine/archive_layout.h"
#include "components/archive/engine/volume_stream.h"
#include "gtest/gtest.h"
#include "tests/support/test_server.h"

namespace sevenzip {
namespace {

namespace fs = std::filesystem;
using archive_test::Make7z;

// What libarchive's general reader makes of an archive: the reference.
struct Entry {
  std::string name;
  bool is_dir = false;
  // Permission bits as libarchive reports them; all zero means none were stored, and the default
  // is expected instead.
  uint32_t perm = 0;
  bool has_mtime = false;
  timespec mtime = {};
};

std::vector<Entry> ReadReference(const fs::path& archive) {
  // Switches only this thread to a UTF-8 character set, the same way the extractor does, so both
  // sides convert item names alike.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  locale_t previous = uselocale(utf8);
  std::vector<Entry> entries;
  struct archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  EXPECT_EQ(archive_read_open_filename(a, archive.c_str(), 1 << 16),
            ARCHIVE_OK);
  struct archive_entry* e;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    Entry entry;
    entry.name = archive_entry_pathname_utf8(e);
    // The extractor announces folders without a trailing '/', so the reference drops it too; a
    // lone "/" is kept.
    while (entry.name.size() > 1 && entry.name.back() == '/')
      entry.name.pop_back();
    entry.is_dir = archive_entry_filetype(e) == AE_IFDIR;
    entry.perm = archive_entry_perm(e);
    entry.has_mtime = archive_entry_mtime_is_set(e);
    entry.mtime = {archive_entry_mtime(e), archive_entry_mtime_nsec(e)};
    entries.push_back(std::move(entry));
  }
  archive_read_free(a);
  uselocale(previous);
  freelocale(utf8);
  return entries;
}

// Records every callback call; with `cancel` set, the first progress report returns false and
// stops the extraction.
class Recorder final : public IExtractCallback {
 public:
  void SetTotal(uint64_t total_bytes) override { total = total_bytes; }
  bool SetCompleted(uint64_t done_bytes) override {
    progress.push_back(done_bytes);
    return !cancel;
  }
  void OnItemBegin(const char* utf8_name) override {
    names.push_back(utf8_name);
  }

  bool cancel = false;
  uint64_t total = 0;
  std::vector<uint64_t> progress;
  std::vector<std::string> names;
};

// A few MiB that LZMA2 packs into several blocks: text lines and random
// bytes, in files that straddle block borders.
void MakeLargeTree(const fs::path& dir) {
  // A fixed seed makes the tree identical on every run. Even-numbered files hold text rows until
  // they reach (i + 1) MiB, so part4.dat gets at least 5 MiB. Odd-numbered ones get 700000 + i *
  // 1000 bytes drawn from 16 letters, so part1.dat is 701000 bytes.
  std::mt19937 rng(7);
  for (int i = 0; i < 6; ++i) {
    std::string data;
    if (i % 2 == 0) {
      for (int line = 0; data.size() < (1u << 20) * (i + 1); ++line)
        data += "row " + std::to_string(rng() % 100000) + " of file " +
                std::to_string(i) + "\n";
    } else {
      data.resize(700000 + i * 1000);
      for (char& c : data)
        c = static_cast<char>(rng() % 16 + 'a');
    }
    suite_test::WriteFileOrDie(dir / ("part" + std::to_string(i) + ".dat"),
                               data);
  }
  // File i gets i * 37 bytes, so f0.txt is empty and f39.txt is 1443 bytes; with empty.txt this
  // covers items that have no data.
  for (int i = 0; i < 40; ++i) {
    suite_test::WriteFileOrDie(
        dir / "small" / ("f" + std::to_string(i) + ".txt"),
        std::string(static_cast<size_t>(i * 37),
                    static_cast<char>('A' + i % 26)));
  }
  suite_test::WriteFileOrDie(dir / "small" / "empty.txt", "");
  fs::create_directories(dir / "no_files");
  // Unusual modes, so the checks below can tell whether stored permissions are restored rather
  // than defaulted.
  chmod((dir / "part1.dat").c_str(), 0600);
  chmod((dir / "part2.dat").c_str(), 0755);
  chmod((dir / "small" / "f3.txt").c_str(), 0444);
}

// Extracts with `threads` threads and checks the result against the files
// that were packed and the general reader's view of the same archive (in
// `reference`, one file): names, order, kinds, permissions and times.
void ExpectSameAsReference(const fs::path& archive,
                           const fs::path& reference,
                           const fs::path& src,
                           const fs::path& out,
                           unsigned threads) {
  VolumeStream stream;
  std::string error;
  ASSERT_EQ(stream.Open(archive.string(), &error), kOk) << error;
  ArchiveLayout layout;
  ASSERT_EQ(ReadArchiveLayout(&stream, &layout, &error), kOk) << error;
  ASSERT_TRUE(layout.parallel);
  Recorder recorder;
  ASSERT_EQ(ExtractLayout(layout, &stream, out.string(), kOverwriteAll,
                          &recorder, threads, &error),
            kOk)
      << error;

  EXPECT_EQ(archive_test::ReadTree(out), archive_test::ReadTree(src));
  std::vector<std::string> names;
  uint64_t total = 0;
  // umask can only be read by setting it, so it is set to 0 and at once put back.
  const mode_t mask = umask(0);
  umask(mask);
  for (const Entry& entry : ReadReference(reference)) {
    names.push_back(entry.name);
    const fs::path path = out / entry.name;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << entry.name;
    EXPECT_EQ(S_ISDIR(st.st_mode), entry.is_dir) << entry.name;
    if (!entry.is_dir) {
      total += static_cast<uint64_t>(st.st_size);
      // With no stored bits the default is 0644. The owner's write bit is always added, and then
      // the umask applies. For example, f3.txt stored as 0444 under umask 022 gives (0444 | 0200)
      // & ~022 = 0644.
      const uint32_t perm = (entry.perm & 0777) ? (entry.perm & 0777) : 0644;
      EXPECT_EQ(st.st_mode & 0777, (perm | S_IWUSR) & ~mask) << entry.name;
    }
    if (entry.has_mtime) {
      EXPECT_EQ(st.st_mtim.tv_sec, entry.mtime.tv_sec) << entry.name;
      EXPECT_EQ(st.st_mtim.tv_nsec, entry.mtime.tv_nsec) << entry.name;
    }
  }
  // The extractor must announce items in the reference's archive order.
  EXPECT_EQ(recorder.names, names);
  // Only the sizes of non-directory entries count toward the total, matching what the extractor
  // reports through SetTotal.
  EXPECT_EQ(recorder.total, total);
  ASSERT_FALSE(recorder.progress.empty());
  // Progress must end on the full total and strictly increase, so no value may be reported twice.
  EXPECT_EQ(recorder.progress.back(), total);
  for (size_t i = 1; i < recorder.progress.size(); ++i)
    EXPECT_LT(recorder.progress[i - 1], recorder.progress[i]);
}

size_t CountJobs(const fs::path& archive, uint64_t target) {
  VolumeStream stream;
  std::string error;
  EXPECT_EQ(stream.Open(archive.string(), &error), kOk);
  ArchiveLayout layout;
  EXPECT_EQ(ReadArchiveLayout(&stream, &layout, &error), kOk);
  EXPECT_TRUE(layout.parallel);
  std::vector<DecodeJob> jobs;
  // The planning result is not checked; only the number of jobs matters here.
  PlanDecodeJobs(layout, &stream, target, &jobs);
  return jobs.size();
}

struct Case {
  const char* name;
  std::vector<std::string> switches;
  const char* archive_name;
  size_t min_jobs;  // decoding jobs at a 1 MiB target, at least
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ParallelExtractorTest : public testing::TestWithParam<Case> {};

TEST_P(ParallelExtractorTest, SameFilesAsTheGeneralReader) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  archive_test::MakeSampleTree(src);
  MakeLargeTree(src / "large");
  fs::create_directories(temp.path() / "pack");
  ASSERT_TRUE(
      Make7z(temp.path() / "pack" / "pkg.7z", src, GetParam().switches));
  const fs::path archive = temp.path() / "pack" / GetParam().archive_name;
  // At least the case's min_jobs, which shows that blocks or folders really were split for
  // parallel decoding.
  EXPECT_GE(CountJobs(archive, 1 << 20), GetParam().min_jobs);
  // The general reader takes one file: volumes are joined for it.
  const fs::path reference = temp.path() / "reference.7z";
  {
    std::string joined;
    // Collects pkg.7z.001, pkg.7z.002 and so on in order until one is missing; no volumes leaves
    // `joined` empty and the single archive is copied as is.
    for (int i = 1; fs::exists(archive.parent_path() /
                               fs::path("pkg.7z.00" + std::to_string(i)));
         ++i)
      joined += suite_test::ReadFileOrEmpty(archive.parent_path() /
                                            ("pkg.7z.00" + std::to_string(i)));
    if (joined.empty())
      fs::copy_file(archive, reference);
    else
      suite_test::WriteFileOrDie(reference, joined);
  }
  // Each thread count writes to its own output directory, so one run cannot mask another's files.
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    ExpectSameAsReference(archive, reference, src,
                          temp.path() / ("out" + std::to_string(threads)),
                          threads);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives,
    ParallelExtractorTest,
    testing::Values(
        // 7-Zip's defaults: LZMA2 in blocks, executables behind BCJ.
        Case{"Defaults", {}, "pkg.7z", 1},
        Case{"SmallBlocks",
             {"-mx1", "-mmt4", "-m0=LZMA2:d=256k:c=512k"},
             "pkg.7z",
             6},
        Case{"OneBlock", {"-mx1", "-mmt1", "-m0=LZMA2:d=1m"}, "pkg.7z", 1},
        Case{"EveryFileAFolder", {"-mx3", "-ms=off"}, "pkg.7z", 50},
        Case{"FoldersOfTwoFiles", {"-mx1", "-ms=2f"}, "pkg.7z", 25},
        // libarchive reports the last file of such a folder as damaged: the
        // file contents are checked against the packed files only.
        Case{"LzmaBehindBcj", {"-m0=BCJ", "-m1=LZMA:d=1m"}, "pkg.7z", 1},
        Case{"Delta", {"-m0=Delta:4", "-m1=LZMA2:d=1m"}, "pkg.7z", 1},
        Case{"Stored", {"-mx0"}, "pkg.7z", 1},
        Case{"BlocksInVolumes",
             {"-mx1", "-mmt4", "-m0=LZMA2:d=256k:c=512k", "-v300k"},
             "pkg.7z.001",
             6},
        Case{"UnpackedHeader", {"-mx1", "-mhc=off"}, "pkg.7z", 1}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The costliest jobs start first; jobs of equal cost keep archive order.
TEST(ParallelExtractorTest, CostliestJobsFirst) {
  struct Cost {
    uint64_t pack, unpack;
  };
  // Costs are pack + unpack: 20, 105, 110, 20, 105. Folder 2 comes first, then 1 and 4 (equal, in
  // original order), then 0 and 3.
  const Cost costs[] = {{10, 10}, {5, 100}, {50, 60}, {1, 19}, {100, 5}};
  std::vector<DecodeJob> jobs;
  for (size_t i = 0; i < std::size(costs); ++i) {
    DecodeJob job;
    job.folder = i;
    job.pack_size = costs[i].pack;
    job.unpack_size = costs[i].unpack;
    jobs.push_back(job);
  }
  OrderJobsByCost(&jobs);
  std::vector<size_t> order;
  order.reserve(jobs.size());
  for (const DecodeJob& job : jobs)
    order.push_back(job.folder);
  EXPECT_EQ(order, (std::vector<size_t>{2, 1, 4, 0, 3}));
}

TEST(ParallelExtractorTest, LeavesOtherArchivesToTheGeneralReader) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  archive_test::MakeSampleTree(src);
  // A BCJ2 folder whose coders are bound into several streams, and a BZip2 folder; the layout
  // reader must leave each unmarked for the general reader.
  const std::vector<std::vector<std::string>> others = {
      {"-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA", "-mb0s0:1", "-mb0s1:2",
       "-mb0s2:3"},
      {"-m0=BZip2"},
  };
  for (size_t i = 0; i < others.size(); ++i) {
    const fs::path archive = temp.path() / ("a" + std::to_string(i) + ".7z");
    ASSERT_TRUE(Make7z(archive, src, others[i]));
    VolumeStream stream;
    std::string error;
    ASSERT_EQ(stream.Open(archive.string(), &error), kOk);
    ArchiveLayout layout;
    EXPECT_EQ(ReadArchiveLayout(&stream, &layout, &error), kOk);
    EXPECT_FALSE(layout.parallel) << others[i][0];
  }
  // A stored symbolic link.
  fs::create_symlink("readme.txt", src / "link");
  const fs::path archive = temp.path() / "link.7z";
  ASSERT_TRUE(Make7z(archive, src, {"-snl"}));
  VolumeStream stream;
  std::string error;
  ASSERT_EQ(stream.Open(archive.string(), &error), kOk);
  ArchiveLayout layout;
  EXPECT_EQ(ReadArchiveLayout(&stream, &layout, &error), kOk);
  EXPECT_FALSE(layout.parallel);
}

// A damaged block, or a cancel from the progress callback, ends the
// extraction on any thread count with the failure's code; every file left
// behind is complete and correct, and no temporary file stays.
TEST(ParallelExtractorTest, DamageAndCancelLeaveOnlyCompleteFiles) {
  suite_test::ScopedTempDir temp;
  const fs::path src = temp.path() / "src";
  MakeLargeTree(src);
  const fs::path good = temp.path() / "good.7z";
  const fs::path damaged = temp.path() / "damaged.7z";
  const std::vector<std::string> blocks = {"-mx1", "-mmt4",
                                           "-m0=LZMA2:d=256k:c=512k"};
  ASSERT_TRUE(Make7z(good, src, blocks));
  fs::copy_file(good, damaged);
  // Flipping a byte halfway through damages the packed data, so some block fails its decode or CRC
  // check.
  archive_test::FlipByte(damaged, fs::file_size(damaged) / 2);
  struct Run {
    fs::path archive;
    bool cancel;
    Result expected;
  };
  // The damaged archive must fail with kDataError. The good one, with cancel set, must fail with
  // kCancelled at its first progress report. Both are run on 1 and 4 threads.
  for (const Run& run :
       {Run{damaged, false, kDataError}, Run{good, true, kCancelled}}) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::to_string(threads) + " " + run.archive.string());
      const fs::path out = temp.path() / "out";
      // Clears the previous run's output, so only files from this run are inspected.
      fs::remove_all(out);
      VolumeStream stream;
      std::string error;
      ASSERT_EQ(stream.Open(run.archive.string(), &error), kOk);
      ArchiveLayout layout;
      ASSERT_EQ(ReadArchiveLayout(&stream, &layout, &error), kOk);
      ASSERT_TRUE(layout.parallel);
      Recorder recorder;
      recorder.cancel = run.cancel;
      EXPECT_EQ(ExtractLayout(layout, &stream, out.string(), kOverwriteAll,
                              &recorder, threads, &error),
                run.expected);
      // Every failure must leave an error text behind.
      EXPECT_FALSE(error.empty());
      // The full total is sent only after a complete, verified extraction, so a failed run must
      // never report it.
      for (uint64_t done : recorder.progress)
        EXPECT_LT(done, recorder.total);
      // Each regular file left behind must exist in the source with the same bytes; a leftover
      // temporary file has no source counterpart and fails the exists check.
      for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
          continue;
        const fs::path rel = fs::relative(entry.path(), out);
        ASSERT_TRUE(fs::exists(src / rel)) << rel;
        EXPECT_EQ(suite_test::ReadFileOrEmpty(entry.path()),
                  suite_test::ReadFileOrEmpty(src / rel))
            << rel;
      }
    }
  }
}

}  // namespace
}  // namespace sevenzip
