/*
 * Tests ChunkWriter against real files in a temporary folder. Interleaved chunks of several
 * streams, served by fewer workers, must land in each file in the order they were written, and
 * each stream's hasher must see the same bytes. A failed write must stay with its stream: Drain
 * reports it, and later Writes refuse.
 */
#include "components/downloader/chunk_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "components/downloader/md5_hasher.h"

namespace cv_paxkit {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ChunkWriterTest, StreamsKeepTheirOrderAcrossThreads) {
  // The process id keeps runs of the test that happen at the same time from sharing a folder.
  auto dir = std::filesystem::temp_directory_path() /
             ("chunk_writer_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  constexpr int kStreams = 3;
  ChunkWriter writer(2);
  ChunkWriter::Stream streams[kStreams];
  Md5Hasher hashers[kStreams];
  std::string expected[kStreams];
  for (int i = 0; i < kStreams; ++i) {
    streams[i].fd = open((dir / std::to_string(i)).c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(streams[i].fd, 0);
    streams[i].md5 = &hashers[i];
    writer.Attach(&streams[i]);
  }
  // Interleaved chunks of different sizes, more than the queue limit.
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < kStreams; ++i) {
      std::string chunk = writer.TakeBuffer(1 << 16);
      // Lengths grow by 997 bytes per round and by 131 bytes per stream. Round 0 gives 1000, 1131
      // and 1262 bytes, and round 199 gives 199403 bytes for stream 0, well past the 1 << 16
      // capacity asked of TakeBuffer.
      const int length = 1000 + round * 997 + i * 131;
      chunk.assign(static_cast<size_t>(length),
                   static_cast<char>('a' + (round + i) % 26));
      expected[i] += chunk;
      ASSERT_TRUE(writer.Write(&streams[i], std::move(chunk)));
    }
  }
  for (int i = 0; i < kStreams; ++i) {
    // Drain has to come before close and before FinishHex, because the worker threads use the fd
    // and the hasher until every chunk is handled.
    EXPECT_EQ(0, writer.Drain(&streams[i]));
    close(streams[i].fd);
    EXPECT_EQ(expected[i], ReadAll(dir / std::to_string(i))) << i;
    Md5Hasher check;
    check.Update(expected[i].data(), expected[i].size());
    EXPECT_EQ(check.FinishHex(), hashers[i].FinishHex()) << i;
  }
  std::filesystem::remove_all(dir);
}

TEST(ChunkWriterTest, AWriteFailureIsKeptAndReported) {
  ChunkWriter writer(1);
  Md5Hasher hasher;
  ChunkWriter::Stream stream;
  stream.fd = -1;  // Every write fails.
  stream.md5 = &hasher;
  writer.Attach(&stream);
  // The chunk is only queued here, so this first Write succeeds; the failure shows up at Drain.
  EXPECT_TRUE(writer.Write(&stream, std::string(100, 'x')));
  EXPECT_EQ(EBADF, writer.Drain(&stream));
  // The stored errno now makes Write refuse, and a second Drain still returns the same errno.
  EXPECT_FALSE(writer.Write(&stream, std::string(100, 'x')));
  EXPECT_EQ(EBADF, writer.Drain(&stream));
}

}  // namespace
}  // namespace cv_paxkit
