/*
 * A background thread reads a file with pread, from a start offset up to the longest complete
 * length passed to Extend, and feeds it in order to a shared Md5Hasher. One mutex and condition
 * variable guard ready_, hashed_ and failed_, and Wait blocks until the hashing catches up or
 * fails.
 */
#include "components/downloader/prefix_hasher.h"

#include "components/downloader/own_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/posix/eintr_wrapper.h"
#include "base/threading/thread_start.h"
#include "components/downloader/md5_hasher.h"

namespace cv_paxkit {

namespace {

constexpr size_t kReadSize = 1 << 20;

}  // namespace

PrefixHasher::PrefixHasher(const std::string& path,
                           int64_t from,
                           Md5Hasher* md5)
    : fd_(OpenOwnFile(path, O_RDONLY)), md5_(md5), ready_(from), hashed_(from) {
  // When the open fails, Loop returns at once and Wait reports false.
  failed_ = fd_ < 0;
  thread_ = base::StartThread(&PrefixHasher::Loop, this);
}

PrefixHasher::~PrefixHasher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (fd_ >= 0)
    close(fd_);
}

void PrefixHasher::Extend(int64_t end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the maximum keeps an older length that arrives late from shrinking the range.
    ready_ = std::max(ready_, end);
  }
  wake_.notify_all();
}

bool PrefixHasher::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return failed_ || hashed_ >= ready_; });
  return !failed_;
}

void PrefixHasher::Loop() {
  std::vector<char> buffer(kReadSize);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || failed_ || hashed_ < ready_; });
    if (stop_ || failed_)
      return;
    const int64_t end = ready_;
    int64_t at = hashed_;
    // Reads run unlocked so that Extend and Wait are not held up; the range was captured under the
    // lock.
    lock.unlock();
    bool ok = true;
    while (at < end && !stop_) {
      size_t want = static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(buffer.size()), end - at));
      ssize_t n = HANDLE_EINTR(pread(fd_, buffer.data(), want, at));
      // A read of zero means the file is shorter than the length claimed, which counts as a
      // failure.
      if (n <= 0) {
        ok = false;
        break;
      }
      md5_->Update(buffer.data(), static_cast<size_t>(n));
      at += n;
    }
    lock.lock();
    hashed_ = at;
    failed_ = !ok;
    wake_.notify_all();
  }
}

}  // namespace cv_paxkit
