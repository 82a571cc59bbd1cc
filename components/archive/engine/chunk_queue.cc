/*
 * Guards one deque with a single mutex. Push waits on its producer's own condition variable until
 * fewer than `share` of that producer's chunks are queued. Pop takes the oldest chunk and wakes
 * only that chunk's producer. ProducerDone and Cancel wake the popper, and Pop reports the end
 * only after every producer has called ProducerDone.
 */
#include "components/archive/engine/chunk_queue.h"

#include <utility>

namespace sevenzip {

ChunkQueue::ChunkQueue(size_t share, size_t producers)
    : room_(producers),
      waiting_(producers, 0),
      share_(share),
      producers_left_(producers) {}

ChunkQueue::~ChunkQueue() = default;

bool ChunkQueue::Push(DecodedChunk chunk) {
  const size_t producer = chunk.producer;
  std::unique_lock<std::mutex> lock(mutex_);
  room_[producer].wait(
      lock, [&] { return cancelled_ || waiting_[producer] < share_; });
  if (cancelled_)
    return false;
  ++waiting_[producer];
  chunks_.push_back(std::move(chunk));
  not_empty_.notify_one();
  return true;
}

bool ChunkQueue::Pop(DecodedChunk* chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  not_empty_.wait(lock, [&] {
    return cancelled_ || !chunks_.empty() || producers_left_ == 0;
  });
  // After cancellation, chunks still queued are dropped rather than handed out.
  if (cancelled_ || chunks_.empty())
    return false;
  *chunk = std::move(chunks_.front());
  chunks_.pop_front();
  --waiting_[chunk->producer];
  room_[chunk->producer].notify_one();
  return true;
}

void ChunkQueue::ProducerDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  --producers_left_;
  not_empty_.notify_all();
}

void ChunkQueue::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  for (std::condition_variable& room : room_)
    room.notify_all();
  not_empty_.notify_all();
}

}  // namespace sevenzip
