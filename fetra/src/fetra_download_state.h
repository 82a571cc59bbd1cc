#ifndef FETRA_SRC_FETRA_DOWNLOAD_STATE_H_
#define FETRA_SRC_FETRA_DOWNLOAD_STATE_H_

#include <atomic>
#include <cstdint>
#include <mutex>

namespace fetra {

class SendMsgToServerDelegate;

// The process-wide download state, shared by the main thread and the
// downloader's callback threads.
class FetraDownloadState {
 public:
  static FetraDownloadState* GetInstance();

  FetraDownloadState(const FetraDownloadState&) = delete;
  FetraDownloadState& operator=(const FetraDownloadState&) = delete;

  // needTaskNum 0, done true, no delegate.
  void Reset();

  // Holds off DetachDelegate() while a callback replies through the delegate
  // it read, so a task is never destroyed under a callback that still uses
  // it. Callbacks take this for the time of their replies.
  std::mutex& delegate_use_lock() { return delegate_use_lock_; }

  // Clears the delegate if it is `delegate` and waits until no callback uses
  // it any more. Called by a task that goes away.
  void DetachDelegate(SendMsgToServerDelegate* delegate);

  std::atomic<int32_t> needTaskNum{0};
  std::atomic<bool> done{true};
  std::atomic<SendMsgToServerDelegate*> delegate{nullptr};

 private:
  FetraDownloadState() = default;

  std::mutex delegate_use_lock_;
};

}  // namespace fetra

#endif  // FETRA_SRC_FETRA_DOWNLOAD_STATE_H_
