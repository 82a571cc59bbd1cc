#ifndef COMPONENTS_DOWNLOADER_PREFIX_HASHER_H_
#define COMPONENTS_DOWNLOADER_PREFIX_HASHER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "components/downloader/own_file.h"

namespace cv_paxkit {

class Md5Hasher;

// Hashes a file in order on a thread of its own while its data arrives out
// of order: the caller says how long the complete prefix on disk is, and the
// thread reads that prefix back and feeds it to the hasher.
class PrefixHasher {
 public:
  // Feeds `md5` (not owned; used by the thread until Wait returned or the
  // hasher is destroyed) the bytes of `path` from `from` on.
  PrefixHasher(const std::string& path, int64_t from, Md5Hasher* md5);
  // Stops the thread, leaving `md5` with a part of the data.
  ~PrefixHasher();
  PrefixHasher(const PrefixHasher&) = delete;
  PrefixHasher& operator=(const PrefixHasher&) = delete;

  // The first `end` bytes of the file are complete on disk.
  void Extend(int64_t end);
  // Waits until the complete prefix is hashed. False when the file could
  // not be read.
  bool Wait();

  // The file hashed.
  FileIdentity file() const { return IdentityOf(fd_); }

 private:
  void Loop();

  const int fd_;
  Md5Hasher* const md5_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int64_t ready_;   // Complete on disk.
  int64_t hashed_;  // Fed to `md5_`.
  bool failed_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_PREFIX_HASHER_H_
