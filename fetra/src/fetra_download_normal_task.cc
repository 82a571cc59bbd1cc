#include "fetra/src/fetra_download_normal_task.h"

#include <memory>

#include "base/bind.h"
#include "base/location.h"
#include "base/threading/thread_task_runner_handle.h"
#include "fetra/src/content/child/child_thread.h"
#include "fetra/src/content/child/child_thread_impl.h"
#include "fetra/src/content/common/worker_messages.h"
#include "fetra/src/download_request.h"
#include "fetra/src/fetra_download_config.h"
#include "fetra/src/fetra_download_state.h"
#include "fetra/src/fetra_downloader.h"

namespace fetra {

namespace {

content::MessageRouter* CurrentRouter() {
  content::ChildThreadImpl* thread = content::ChildThreadImpl::current();
  return thread ? thread->GetRouter() : nullptr;
}

}  // namespace

FetraDownloadNormalTask::FetraDownloadNormalTask(
    const FetraDownloadParams& params)
    : main_loop_(base::ThreadTaskRunnerHandle::Get()),
      routing_id_(params.routing_id) {
  if (content::MessageRouter* router = CurrentRouter())
    router->AddRoute(routing_id_, this);  // A taken id is not retried.

  FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
  config->type = params.download_type;
  config->rootpath = params.root_path;
  config->splitParts = params.split_parts;
  config->versions = params.versions;
  config->logopen = params.log_open;
  config->downloadid = MakeDownloadId();
  config->nameFilter = params.name_filter;
  config->useHttps = params.use_https;
  // The launcher's thread_num is not used: every request asks for "4".
  LoadBagVersion();

  // The composition reports the version through this task already.
  FetraDownloadState::GetInstance()->delegate = this;

  int32_t count = 0;
  std::string request = BuildRequestForType(config->type, &count);
  StartDownloadTask(request, count);
}

FetraDownloadNormalTask::~FetraDownloadNormalTask() {
  if (content::MessageRouter* router = CurrentRouter())
    router->RemoveRoute(routing_id_);
  // A report that already took this task as its delegate finishes with it
  // before the task goes.
  FetraDownloadState::GetInstance()->DetachDelegate(this);
}

bool FetraDownloadNormalTask::OnMessageReceived(const IPC::Message& msg) {
  if (msg.type() == FetraProcessMsg_StopDownload::ID) {
    StopDownload();
    return true;
  }
  return false;
}

void FetraDownloadNormalTask::SendProgress(int32_t speed_mb,
                                           float progress,
                                           float rest_time,
                                           int64_t bytes,
                                           int64_t size) {
  FetraProgressInfo info;
  info.speed_mb = speed_mb;
  info.progress = progress;
  info.rest_time = rest_time;
  info.bytes = bytes;
  info.size = size;
  Send(new FetraProcessHostMsg_ProgressInfo(routing_id_, info));
}

void FetraDownloadNormalTask::SendOutput(int32_t code,
                                         const std::u16string& text) {
  Send(new FetraProcessHostMsg_OutputInfo(routing_id_, {code, text}));
}

void FetraDownloadNormalTask::SendFinish(int32_t code,
                                         const std::u16string& text) {
  Send(new FetraProcessHostMsg_FinishInfo(routing_id_, {code, text}));
}

void FetraDownloadNormalTask::StopDownload() {
  ClearDownloadTask();
}

void FetraDownloadNormalTask::Send(IPC::Message* msg) {
  // The closure owns the message; a loop that is gone drops both.
  main_loop_->PostTask(FROM_HERE,
                       base::BindOnce(
                           [](std::unique_ptr<IPC::Message> message) {
                             content::ChildThread* thread =
                                 content::ChildThread::Get();
                             if (thread)
                               thread->Send(message.release());
                           },
                           std::unique_ptr<IPC::Message>(msg)));
}

}  // namespace fetra
