/*
 * Writes file data through per-worker pipelines. Each Worker has a hasher thread that feeds chunks
 * to a stream's MD5 and a writer thread that writes them to the stream's fd; the two share the
 * worker's mutex, condition variable and two queues. Attach binds a stream to a worker in turn,
 * and Write queues a chunk, holding back while the worker has too many bytes pending. Drain waits
 * until the stream's queued count reaches zero, and WriteNow writes inline after draining. The
 * first write error sticks in write_errno, and later chunks still pass through unwritten so the
 * counts fall. Buffers that have been written return to a shared spare list for TakeBuffer.
 */
#include "components/downloader/chunk_writer.h"

#include <unistd.h>

#include <cerrno>

#include "base/posix/eintr_wrapper.h"
#include "base/threading/thread_start.h"
#include "components/downloader/md5_hasher.h"

namespace cv_paxkit {

namespace {

// Bytes a writer thread may have waiting before the receiver waits for it.
constexpr size_t kMaxQueuedBytes = 32 << 20;
// Handled chunks kept for reuse.
constexpr size_t kMaxSpareBuffers = 48;

}  // namespace

// Returns 0 or an errno; a zero-byte write becomes EIO so the loop cannot spin.
int WriteAll(int fd, const char* data, size_t size) {
  while (size) {
    ssize_t n = HANDLE_EINTR(write(fd, data, size));
    if (n <= 0)
      return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Zero is treated as one; each worker starts two threads.
ChunkWriter::ChunkWriter(size_t threads) {
  if (threads == 0)
    threads = 1;
  for (size_t i = 0; i < threads; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    Worker* worker = workers_.back().get();
    worker->hasher = base::StartThread(&ChunkWriter::HashLoop, this, worker);
    worker->writer = base::StartThread(&ChunkWriter::WriteLoop, this, worker);
  }
}

// The hasher is joined before the writer is told to quit, so every chunk it forwarded reaches
// to_write and is handled before the writer finds an empty queue.
ChunkWriter::~ChunkWriter() {
  for (auto& worker : workers_) {
    {
      std::lock_guard<std::mutex> lock(worker->mutex);
      worker->quit_hasher = true;
    }
    worker->wake.notify_all();
    worker->hasher.join();
    {
      std::lock_guard<std::mutex> lock(worker->mutex);
      worker->quit_writer = true;
    }
    worker->wake.notify_all();
    worker->writer.join();
  }
}

void ChunkWriter::Attach(Stream* stream) {
  // Round-robin: with three workers, streams go to 0, 1, 2, 0 and so on.
  stream->worker = next_++ % workers_.size();
  stream->handed = false;
  stream->queued = 0;
  stream->write_errno = 0;
}

bool ChunkWriter::Write(Stream* stream, std::string chunk) {
  Worker* worker = workers_[stream->worker].get();
  std::unique_lock<std::mutex> lock(worker->mutex);
  // The limit is checked before the chunk is added, so the total can pass it: at 31 MiB, a 4 MiB
  // chunk is accepted and the total becomes 35 MiB. A stored error also ends the wait.
  worker->wake.wait(lock, [&] {
    return worker->queued_bytes < kMaxQueuedBytes || stream->write_errno;
  });
  if (stream->write_errno)
    return false;
  worker->queued_bytes += chunk.size();
  // Tells Drain that this stream has chunks in the threads to wait for.
  stream->handed = true;
  ++stream->queued;
  worker->to_hash.push_back({stream, std::move(chunk)});
  lock.unlock();
  worker->wake.notify_all();
  return true;
}

// Reuses the capacity of a written chunk when one is spare; clear then reserve gives an empty
// buffer with room for capacity bytes.
std::string ChunkWriter::TakeBuffer(size_t capacity) {
  std::string buffer;
  {
    std::lock_guard<std::mutex> lock(spare_mutex_);
    if (!spare_.empty()) {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  buffer.clear();
  buffer.reserve(capacity);
  return buffer;
}

int ChunkWriter::Drain(Stream* stream) {
  // A stream the threads never saw (a small file, written whole by
  // WriteNow) has nothing to wait for.
  if (!stream->handed)
    return stream->write_errno;
  Worker* worker = workers_[stream->worker].get();
  std::unique_lock<std::mutex> lock(worker->mutex);
  // queued falls only in WriteLoop, so this returns after the last chunk was written or skipped.
  worker->wake.wait(lock, [&] { return stream->queued == 0; });
  return stream->write_errno;
}

int ChunkWriter::WriteNow(Stream* stream, const std::string& data) {
  int error = Drain(stream);
  if (error || data.empty())
    return error;
  // Earlier chunks are drained first, so the MD5 sees the bytes in file order.
  if (stream->md5)
    stream->md5->Update(data.data(), data.size());
  error = WriteAll(stream->fd, data.data(), data.size());
  if (error) {
    Worker* worker = workers_[stream->worker].get();
    std::lock_guard<std::mutex> lock(worker->mutex);
    // Stored under the worker lock that Write's wait and the threads read it under.
    stream->write_errno = error;
  }
  return error;
}

void ChunkWriter::HashLoop(Worker* worker) {
  std::unique_lock<std::mutex> lock(worker->mutex);
  for (;;) {
    worker->wake.wait(
        lock, [&] { return worker->quit_hasher || !worker->to_hash.empty(); });
    // Returns only when quitting with an empty queue, so pending chunks are still handled.
    if (worker->to_hash.empty())
      return;  // Quit, with nothing left.
    Task task = std::move(worker->to_hash.front());
    worker->to_hash.pop_front();
    bool failed = task.stream->write_errno != 0;
    lock.unlock();
    // Hashing runs unlocked so Write and the writer thread can proceed; with one hasher per
    // worker, chunks keep their order.
    if (!failed && task.stream->md5)
      task.stream->md5->Update(task.data.data(), task.data.size());
    lock.lock();
    worker->to_write.push_back(std::move(task));
    worker->wake.notify_all();
  }
}

void ChunkWriter::WriteLoop(Worker* worker) {
  std::unique_lock<std::mutex> lock(worker->mutex);
  for (;;) {
    worker->wake.wait(
        lock, [&] { return worker->quit_writer || !worker->to_write.empty(); });
    if (worker->to_write.empty())
      return;  // Quit, with nothing left.
    Task task = std::move(worker->to_write.front());
    worker->to_write.pop_front();
    Stream* stream = task.stream;
    bool failed = stream->write_errno != 0;
    lock.unlock();
    int error = 0;
    if (!failed)
      error = WriteAll(stream->fd, task.data.data(), task.data.size());
    size_t size = task.data.size();
    {
      std::lock_guard<std::mutex> spare_lock(spare_mutex_);
      // At most 48 buffers are kept; beyond that the chunk's memory is released with task.
      if (spare_.size() < kMaxSpareBuffers)
        spare_.push_back(std::move(task.data));
    }
    lock.lock();
    // Only the first error is kept.
    if (error && !stream->write_errno)
      stream->write_errno = error;
    // Frees room for Write waiters and lets Drain see the drop in queued.
    worker->queued_bytes -= size;
    --stream->queued;
    worker->wake.notify_all();
  }
}

}  // namespace cv_paxkit
