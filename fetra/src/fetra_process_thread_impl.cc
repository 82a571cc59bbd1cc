#include "fetra/src/fetra_process_thread_impl.h"

#include "fetra/src/content/common/worker_messages.h"
#include "fetra/src/fetra_download_normal_task.h"
#include "fetra/src/list_fetch_stop.h"

namespace fetra {

FetraProcessThreadImpl::FetraProcessThreadImpl() {
  // A stop must reach a composition that keeps the main thread busy.
  AddFilter(ListFetchStop::CreateFilter());
}

void FetraProcessThreadImpl::OnChannelError() {
  content::ChildThreadImpl::OnChannelError();
}

FetraProcessThreadImpl::~FetraProcessThreadImpl() {
  // Deliberately leaked: the task stays the engine's reply sink until the
  // process ends.
  static_cast<void>(task_.release());
}

bool FetraProcessThreadImpl::OnControlMessageReceived(const IPC::Message& msg) {
  if (msg.type() != FetraProcessMsg_StartDownLoad::ID)
    return false;
  FetraDownloadParams params;
  if (FetraProcessMsg_StartDownLoad::Read(msg, &params))
    OnStartDownload(params);
  return true;
}

void FetraProcessThreadImpl::OnStartDownload(
    const FetraDownloadParams& params) {
  // The new task is complete (its request handed on) before the previous
  // one is destroyed.
  auto task = std::make_unique<FetraDownloadNormalTask>(params);
  task_ = std::move(task);
}

}  // namespace fetra
