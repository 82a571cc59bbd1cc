#include "components/archive/engine/chunk_queue.h"

#include <thread>

#include "gtest/gtest.h"

namespace sevenzip {
namespace {

DecodedChunk ChunkOf(size_t producer, uint8_t tag) {
  DecodedChunk chunk;
  chunk.data.reset(new uint8_t[1]{tag});
  chunk.producer = producer;
  return chunk;
}

// A producer that filled its share does not keep another from pushing:
// nothing is popped before the second producer's chunks are in.
TEST(ChunkQueueTest, EachProducerHasItsOwnRoom) {
  ChunkQueue queue(2, 3);
  ASSERT_TRUE(queue.Push(ChunkOf(0, 1)));
  ASSERT_TRUE(queue.Push(ChunkOf(0, 2)));
  ASSERT_TRUE(queue.Push(ChunkOf(2, 3)));
  ASSERT_TRUE(queue.Push(ChunkOf(2, 4)));
  for (int i = 0; i < 3; ++i)
    queue.ProducerDone();
  DecodedChunk chunk;
  for (uint8_t tag = 1; tag <= 4; ++tag) {
    ASSERT_TRUE(queue.Pop(&chunk));
    EXPECT_EQ(chunk.data[0], tag);
  }
  EXPECT_FALSE(queue.Pop(&chunk));
}

// A producer waiting for room goes on once its chunk was taken; once the
// extraction is cancelled, it is let go with false.
TEST(ChunkQueueTest, WaitingProducerGoesOnOrStops) {
  {
    ChunkQueue queue(1, 1);
    ASSERT_TRUE(queue.Push(ChunkOf(0, 1)));
    bool pushed = false;
    std::thread producer([&] { pushed = queue.Push(ChunkOf(0, 2)); });
    DecodedChunk chunk;
    ASSERT_TRUE(queue.Pop(&chunk));
    EXPECT_EQ(chunk.data[0], 1);
    ASSERT_TRUE(queue.Pop(&chunk));  // waits for the second push
    EXPECT_EQ(chunk.data[0], 2);
    producer.join();
    EXPECT_TRUE(pushed);
  }
  {
    ChunkQueue queue(1, 1);
    ASSERT_TRUE(queue.Push(ChunkOf(0, 1)));
    bool pushed = true;
    std::thread producer([&] { pushed = queue.Push(ChunkOf(0, 2)); });
    queue.Cancel();
    producer.join();
    EXPECT_FALSE(pushed);
    DecodedChunk chunk;
    EXPECT_FALSE(queue.Pop(&chunk));
  }
}

}  // namespace
}  // namespace sevenzip
