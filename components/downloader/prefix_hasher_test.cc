#include "components/downloader/prefix_hasher.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "components/downloader/md5_hasher.h"

namespace cv_paxkit {
namespace {

TEST(PrefixHasherTest, HashesTheCompletePrefixInOrder) {
  auto path = std::filesystem::temp_directory_path() /
              ("prefix_hasher_test_" + std::to_string(::getpid()));
  std::string data;
  for (int i = 0; i < (3 << 20) + 5; ++i)
    data += static_cast<char>(i * 7 + i / 1000);
  { std::ofstream(path, std::ios::binary) << data; }
  Md5Hasher whole;
  whole.Update(data.data(), data.size());

  // The first 1000 bytes were hashed before; the rest arrives in steps,
  // one of them going back (an older prefix length reported late).
  Md5Hasher md5;
  md5.Update(data.data(), 1000);
  {
    PrefixHasher hasher(path.string(), 1000, &md5);
    hasher.Extend(1 << 20);
    hasher.Extend(1 << 19);
    EXPECT_TRUE(hasher.Wait());
    hasher.Extend(static_cast<int64_t>(data.size()));
    EXPECT_TRUE(hasher.Wait());
  }
  EXPECT_EQ(whole.FinishHex(), md5.FinishHex());

  // Data that is not there is a failure, not a short digest.
  {
    PrefixHasher hasher(path.string(), 0, &md5);
    hasher.Extend(static_cast<int64_t>(data.size()) + 1);
    EXPECT_FALSE(hasher.Wait());
  }
  {
    PrefixHasher hasher(path.string() + ".absent", 0, &md5);
    hasher.Extend(10);
    EXPECT_FALSE(hasher.Wait());
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace cv_paxkit
