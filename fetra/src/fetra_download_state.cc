#include "fetra/src/fetra_download_state.h"

namespace fetra {

// static
FetraDownloadState* FetraDownloadState::GetInstance() {
  // Never destroyed: the downloader's threads may still report while the
  // process exits.
  static FetraDownloadState* instance = new FetraDownloadState();
  return instance;
}

void FetraDownloadState::Reset() {
  needTaskNum = 0;
  done = true;
  delegate = nullptr;
  // A callback that read the delegate before it was cleared finishes its
  // replies first; later reports find none.
  std::lock_guard<std::mutex> hold(delegate_use_lock_);
}

void FetraDownloadState::DetachDelegate(SendMsgToServerDelegate* gone) {
  SendMsgToServerDelegate* expected = gone;
  delegate.compare_exchange_strong(expected, nullptr);
  // A callback that read `gone` before the exchange finishes its replies
  // under this lock; after it, nobody holds the pointer.
  std::lock_guard<std::mutex> hold(delegate_use_lock_);
}

}  // namespace fetra
