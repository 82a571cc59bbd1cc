/*
 * Checks VolumeStream on real files in a temporary directory: a four-volume set read whole and
 * from positions on both sides of each boundary, sets with a gap after the first volume, and a
 * plain file not named ".001".
 */
#include "components/archive/engine/volume_stream.h"

#include <stdio.h>

#include <filesystem>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/test_server.h"

namespace sevenzip {
namespace {

namespace fs = std::filesystem;

// Expects the last Read to return 0, so a read error fails the test instead of passing for the
// end.
std::string ReadAll(VolumeStream* stream) {
  std::string all;
  const void* data = nullptr;
  ssize_t n;
  while ((n = stream->Read(&data)) > 0)
    all.append(static_cast<const char*>(data), static_cast<size_t>(n));
  EXPECT_EQ(n, 0);
  return all;
}

TEST(VolumeStreamTest, StitchesNumberedVolumesAndSeeksAcrossThem) {
  suite_test::ScopedTempDir temp;
  std::string whole;
  for (int i = 0; i < 2000000; ++i)
    whole.push_back(static_cast<char>(i * 31 % 251));
  // Volumes of uneven size, one of them empty, one larger than a read.
  const size_t cuts[] = {0, 7, 7, 1300000, 2000000};
  // Volume v holds bytes cuts[v] to cuts[v+1]: 7 bytes, then 0, then 1299993 (more than one 1 MiB
  // read), then 700000.
  for (int v = 0; v < 4; ++v) {
    char name[32];
    snprintf(name, sizeof(name), "p.7z.%03d", v + 1);
    suite_test::WriteFileOrDie(temp.path() / name,
                               whole.substr(cuts[v], cuts[v + 1] - cuts[v]));
  }
  // Volume 6 is not part of a set ending at 4, but 5 missing with 6
  // present would be a hole; keep the set clean here.
  VolumeStream stream;
  std::string error;
  ASSERT_EQ(stream.Open((temp.path() / "p.7z.001").string(), &error), kOk);
  EXPECT_EQ(stream.volume_count(), 4u);
  EXPECT_EQ(stream.size(), 2000000);
  EXPECT_EQ(ReadAll(&stream), whole);

  // 7 is where both the empty volume and the third begin; at 2000000, the end, ReadAll yields an
  // empty string.
  for (int64_t at : {0, 6, 7, 8, 1299999, 1300000, 1999999, 2000000}) {
    ASSERT_EQ(stream.Seek(at, SEEK_SET), at);
    EXPECT_EQ(ReadAll(&stream), whole.substr(static_cast<size_t>(at))) << at;
  }
  // From 1999985 only 15 bytes remain, so the Skip below moves 15 and leaves the stream at its
  // end.
  EXPECT_EQ(stream.Seek(-10, SEEK_END), 1999990);
  EXPECT_EQ(stream.Seek(-5, SEEK_CUR), 1999985);
  EXPECT_EQ(stream.Skip(100), 15);
  EXPECT_EQ(stream.Seek(1, SEEK_END), -1);
  EXPECT_EQ(stream.Seek(-1, SEEK_SET), -1);
}

TEST(VolumeStreamTest, HoleInTheSetIsAMissingVolume) {
  // Present volumes after 001; 002 is always missing.
  const std::vector<std::vector<const char*>> sets = {
      {"p.7z.003"},
      {"p.7z.005"},  // 002 to 004 missing
      {"p.7z.003", "p.7z.010"},
  };
  for (const auto& later : sets) {
    SCOPED_TRACE(later.back());
    suite_test::ScopedTempDir temp;
    // Each case gets a fresh directory with 001 and later volumes but never 002, so Open must stop
    // at 002, find a later one, and name 002.
    suite_test::WriteFileOrDie(temp.path() / "p.7z.001", "a");
    for (const char* name : later)
      suite_test::WriteFileOrDie(temp.path() / name, "c");
    VolumeStream stream;
    std::string error;
    EXPECT_EQ(stream.Open((temp.path() / "p.7z.001").string(), &error),
              kMissingVolume);
    EXPECT_NE(error.find("p.7z.002"), std::string::npos);
  }
}

TEST(VolumeStreamTest, SingleFileIsNotASet) {
  suite_test::ScopedTempDir temp;
  suite_test::WriteFileOrDie(temp.path() / "p.7z", "abc");
  // A ".002" beside a file not named ".001" is not picked up, so only "abc" is read.
  suite_test::WriteFileOrDie(temp.path() / "p.7z.002", "zzz");
  VolumeStream stream;
  std::string error;
  ASSERT_EQ(stream.Open((temp.path() / "p.7z").string(), &error), kOk);
  EXPECT_EQ(ReadAll(&stream), "abc");
  // Reuses the stream; the absent file fails at its open.
  EXPECT_EQ(stream.Open((temp.path() / "none.7z").string(), &error),
            kCannotOpenArchive);
}

}  // namespace
}  // namespace sevenzip
