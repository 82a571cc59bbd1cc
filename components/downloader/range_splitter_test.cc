#include "components/downloader/range_splitter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/downloader/md5_hasher.h"
#include "tests/support/scoped_temp_dir.h"

namespace cv_paxkit {
namespace {

namespace fs = std::filesystem;

std::string Data(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>(i * 7 + i / 1000);
  return data;
}

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Every range of a file, from the one already being fetched on, lands out
// of order; the file is complete and hashed from `from` once all have.
TEST(RangeSplitterTest, RangesCoverTheFileFromWhereItResumes) {
  suite_test::ScopedTempDir dir;
  struct {
    int64_t size;
    int64_t from;
  } cases[] = {{3 * kSegmentSize, 0}, {2 * kSegmentSize + 5, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path part = dir.path() / "f.part";
    const std::string data = Data(static_cast<size_t>(c.size));
    WriteFile(part, data);
    Md5Hasher md5;
    Segment first;
    std::string error;
    auto splitter = RangeSplitter::Create(part.string(), c.size, c.from, &md5,
                                          &first, &error);
    ASSERT_TRUE(splitter) << error;
    std::vector<Segment> segments = {first};
    for (Segment s; splitter->Next(&s);)
      segments.push_back(s);
    ASSERT_EQ(static_cast<size_t>((c.size - c.from + kSegmentSize - 1) /
                                  kSegmentSize),
              segments.size());
    int64_t at = c.from;
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(i, segments[i].index);
      EXPECT_EQ(at, segments[i].first);
      at = segments[i].last;
    }
    EXPECT_EQ(c.size, at);
    for (size_t i = segments.size(); i-- > 0;) {
      EXPECT_EQ(
          i == 0 ? RangeSplitter::Step::kComplete : RangeSplitter::Step::kMore,
          splitter->Done(segments[i].index, &error));
    }
    Md5Hasher expected;
    expected.Update(data.data() + c.from, data.size() - c.from);
    EXPECT_EQ(expected.FinishHex(), md5.FinishHex());
    splitter->End(false);
    EXPECT_FALSE(fs::exists(part.string() + ".prefix"));
  }
}

// The address space this process has now, in bytes.
rlim_t AddressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0)
      return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  }
  return 0;
}

// Walks the ranges of a file of 2^50 bytes (a size a list may claim) with
// 256 MiB more address space at most. Ends the process: 0 when the ranges
// came as they should, else the number of the check that failed.
void WalkHugeFile(const fs::path& part) {
  const rlimit limit = {AddressSpace() + (rlim_t{256} << 20), RLIM_INFINITY};
  if (limit.rlim_cur == (rlim_t{256} << 20) ||
      setrlimit(RLIMIT_AS, &limit) != 0)
    std::_Exit(1);
  Md5Hasher md5;
  Segment segment;
  std::string error;
  auto splitter = RangeSplitter::Create(part.string(), int64_t{1} << 50, 0,
                                        &md5, &segment, &error);
  if (!splitter)
    std::_Exit(2);
  // Ranges start only within reach of the complete prefix.
  size_t started = 1;
  while (splitter->Next(&segment))
    ++started;
  if (started != static_cast<size_t>(kMaxAhead / kSegmentSize))
    std::_Exit(3);
  if (splitter->Done(1, &error) != RangeSplitter::Step::kMore ||
      splitter->Next(&segment))
    std::_Exit(4);
  // The first two ranges complete the prefix: two more come within reach.
  if (splitter->Done(0, &error) != RangeSplitter::Step::kMore ||
      !splitter->Next(&segment) || segment.index != started ||
      segment.first != static_cast<int64_t>(started) * kSegmentSize ||
      !splitter->Next(&segment) || splitter->Next(&segment))
    std::_Exit(5);
  splitter->End(true);
  std::_Exit(fs::file_size(part) == 2 * kSegmentSize ? 0 : 6);
}

TEST(RangeSplitterTest, HugeFileTakesNoMemoryForItsSize) {
  suite_test::ScopedTempDir dir;
  const fs::path part = dir.path() / "huge.part";
  WriteFile(part, Data(3 * kSegmentSize));
  EXPECT_EXIT(WalkHugeFile(part), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cv_paxkit
