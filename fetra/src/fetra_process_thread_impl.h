#ifndef FETRA_SRC_FETRA_PROCESS_THREAD_IMPL_H_
#define FETRA_SRC_FETRA_PROCESS_THREAD_IMPL_H_

#include <memory>

#include "fetra/src/content/child/child_thread_impl.h"

struct FetraDownloadParams;

namespace fetra {

class FetraDownloadNormalTask;

// The download worker's main-thread object: starts a download task for each
// start-download message.
class FetraProcessThreadImpl : public content::ChildThreadImpl {
 public:
  FetraProcessThreadImpl();
  FetraProcessThreadImpl(const FetraProcessThreadImpl&) = delete;
  FetraProcessThreadImpl& operator=(const FetraProcessThreadImpl&) = delete;

  // content::ChildThreadImpl:
  void OnChannelError() override;
  ~FetraProcessThreadImpl() override;
  bool OnControlMessageReceived(const IPC::Message& msg) override;

 private:
  void OnStartDownload(const FetraDownloadParams& params);

  // The current task; the downloader may still report to it at exit, so it
  // is left alive when this object goes.
  std::unique_ptr<FetraDownloadNormalTask> task_;
};

}  // namespace fetra

#endif  // FETRA_SRC_FETRA_PROCESS_THREAD_IMPL_H_
