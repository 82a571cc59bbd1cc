/*
 * Checks fixed digests, that FinishHex resets the hasher for reuse, that SameDigest ignores case
 * but rejects unequal lengths and empty input, and that HashFile handles a whole file, a prefix, a
 * stop request and a missing file.
 */
#include "components/downloader/md5_hasher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace cv_paxkit {
namespace {

TEST(Md5HasherTest, KnownDigestsAndIncrementalUpdates) {
  Md5Hasher hasher;
  // FinishHex before any Update gives the digest of no data at all.
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", hasher.FinishHex());
  hasher.Update("The quick brown fox ", 20);
  hasher.Update("jumps over the lazy dog", 23);
  EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6", hasher.FinishHex());
  // FinishHex leaves the hasher reset.
  hasher.Update("abc", 3);
  EXPECT_EQ("9098b617171e5464c43a69093fed6963", hasher.FinishHex());
}

TEST(Md5HasherTest, SameDigestIgnoresCaseOnly) {
  EXPECT_TRUE(SameDigest("900150983CD24FB0d6963f7d28e17f72",
                         "9098b617171e5464c43a69093fed6963"));
  EXPECT_FALSE(SameDigest("900150983cd24fb0d6963f7d28e17f7",
                          "9098b617171e5464c43a69093fed6963"));
  EXPECT_FALSE(SameDigest("", ""));
}

TEST(Md5HasherTest, HashFilePrefixAndStop) {
  auto path = std::filesystem::temp_directory_path() /
              ("md5_hasher_test_" + std::to_string(::getpid()));
  // 3 MiB plus three bytes spans many 128 KiB reads, so the loop in HashFile runs more than once.
  std::string data(3 << 20, 'x');
  data += "abc";
  { std::ofstream(path, std::ios::binary) << data; }
  Md5Hasher a, b;
  EXPECT_EQ(static_cast<int64_t>(data.size()),
            HashFile(path.string(), -1, &a, nullptr));
  b.Update(data.data(), data.size());
  EXPECT_EQ(b.FinishHex(), a.FinishHex());

  EXPECT_EQ(3, HashFile(path.string(), 3, &a, nullptr));
  EXPECT_EQ("f561aaf6ef0bf14d4208bb46a4ccb3ad", a.FinishHex());  // "xxx"

  int calls = 0;
  // The callback returns true on its first call and false on its second, so HashFile stops after
  // two chunks and returns -1.
  EXPECT_EQ(-1, HashFile(path.string(), -1, &a,
                         [&](int64_t) { return ++calls < 2; }));
  EXPECT_EQ(2, calls);
  EXPECT_EQ(-1, HashFile((path.string() + ".absent"), -1, &a, nullptr));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace cv_paxkit
