#ifndef COMPONENTS_ARCHIVE_ENGINE_CHUNK_QUEUE_H_
#define COMPONENTS_ARCHIVE_ENGINE_CHUNK_QUEUE_H_

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace sevenzip {

// Up to a MiB of a folder's decoded data, with where each file's share of it
// goes and that share's CRC.
struct DecodedChunk {
  struct Piece {
    size_t stream = 0;  // index into ArchiveLayout::streams
    uint64_t file_offset = 0;
    size_t chunk_offset = 0;
    size_t size = 0;
    uint32_t crc = 0;
  };
  std::unique_ptr<uint8_t[]> data;
  std::vector<Piece> pieces;
  size_t producer = 0;  // the decoding thread that made it
};

// Decoded chunks on their way from the decoding threads to the writer, in
// the order they were pushed. Each producer may have `share` chunks waiting
// at a time: one that makes data quickly (easily packed text) waits for the
// writer on its own, and never takes the room of a slow one, whose block
// decides when the whole extraction ends.
class ChunkQueue {
 public:
  ChunkQueue(size_t share, size_t producers);
  ~ChunkQueue();
  ChunkQueue(const ChunkQueue&) = delete;
  ChunkQueue& operator=(const ChunkQueue&) = delete;

  // Waits until `chunk.producer` has room; false when cancelled.
  bool Push(DecodedChunk chunk);
  // Waits for a chunk; false once every producer is done and nothing is
  // left, or when cancelled.
  bool Pop(DecodedChunk* chunk);
  void ProducerDone();
  void Cancel();

 private:
  std::mutex mutex_;
  std::condition_variable not_empty_;
  // One per producer: room for its next chunk.
  std::vector<std::condition_variable> room_;
  std::vector<size_t> waiting_;  // chunks in the queue, per producer
  std::deque<DecodedChunk> chunks_;
  const size_t share_;
  size_t producers_left_;
  bool cancelled_ = false;
};

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_CHUNK_QUEUE_H_
