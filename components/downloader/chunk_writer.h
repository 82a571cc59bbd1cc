#ifndef COMPONENTS_DOWNLOADER_CHUNK_WRITER_H_
#define COMPONENTS_DOWNLOADER_CHUNK_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cv_paxkit {

class Md5Hasher;

// Writes all `size` bytes at `data` to `fd`. Returns 0 or the errno.
int WriteAll(int fd, const char* data, size_t size);

// Hashes and writes the received data of transfers on threads of its own,
// so that the transfer thread only receives. The chunks of one stream are
// handled in order: hashed by one thread, then written by another.
class ChunkWriter {
 public:
  // One destination: a file descriptor and the hasher of its data (none
  // for data that is hashed elsewhere). Both are
  // used by a writer thread while chunks are queued; Drain before touching
  // them.
  class Stream {
   public:
    int fd = -1;
    Md5Hasher* md5 = nullptr;

   private:
    friend class ChunkWriter;
    size_t worker = 0;
    bool handed = false;  // A chunk went to the threads since Attach.
    size_t queued = 0;    // Chunks not yet handled.
    int write_errno = 0;  // First write failure.
  };

  explicit ChunkWriter(size_t threads);
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Assigns `stream` to a writer thread.
  void Attach(Stream* stream);
  // Queues `chunk` (taken over). Waits while the stream's thread is far
  // behind. False when an earlier write of the stream failed.
  bool Write(Stream* stream, std::string chunk);
  // An empty buffer with room for `capacity` bytes, reused from handled
  // chunks where possible.
  std::string TakeBuffer(size_t capacity);
  // Waits until every chunk of `stream` is handled. Returns 0, or the errno of
  // the first failed write.
  int Drain(Stream* stream);
  // Drains `stream`, then hashes and writes `data` on the calling thread:
  // for the last bytes of a transfer, where handing them to the threads
  // would cost more than the work. Returns 0, or the errno of the first
  // failed write.
  int WriteNow(Stream* stream, const std::string& data);

 private:
  struct Task {
    Stream* stream;
    std::string data;
  };
  // Two threads per worker: one hashes chunks, the other then writes them.
  struct Worker {
    std::mutex mutex;
    std::condition_variable wake;  // Work arrived, or work was done.
    std::deque<Task> to_hash;
    std::deque<Task> to_write;
    size_t queued_bytes = 0;
    bool quit_hasher = false;
    bool quit_writer = false;
    std::thread hasher;
    std::thread writer;
  };

  void HashLoop(Worker* worker);
  void WriteLoop(Worker* worker);

  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex spare_mutex_;
  std::vector<std::string> spare_;  // Buffers of handled chunks.
  size_t next_ = 0;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_CHUNK_WRITER_H_
