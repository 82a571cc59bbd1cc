#include "fetra/src/fetra_download_normal_task.h"

#include <iostream>
#include <memory>

#include "base/bind.h"
#include "base/location.h"
#include "base/strings/utf_string_conversions.h"
#include "base/threading/thread_task_runner_handle.h"
#include "fetra/src/content/child/child_thread.h"
#include "fetra/src/content/child/child_thread_impl.h"
#include "fetra/src/content/common/worker_messages.h"
#include "fetra/src/download_request_builder.h"
#include "fetra/src/fetra_download_config.h"
#include "fetra/src/fetra_download_state.h"
#include "fetra/src/fetra_downloader.h"
#include "fetra/src/list_fetch_stop.h"
#include "ipc/ipc_message.h"

namespace fetra {

namespace {

content::MessageRouter* CurrentRouter() {
  content::ChildThreadImpl* thread = content::ChildThreadImpl::current();
  return thread ? thread->GetRouter() : nullptr;
}

// Main thread: hands a reply to the channel.
void SendToLauncher(std::unique_ptr<IPC::Message> message) {
  if (content::ChildThread* thread = content::ChildThread::Get())
    thread->Send(message.release());
}

// The replies of every task go through one queue, so that those of a task
// that was replaced keep their place before the new task's.
std::shared_ptr<ReplyQueue> ProcessReplyQueue(
    base::scoped_refptr<base::SingleThreadTaskRunner> main_loop) {
  // Never destroyed: the engine's threads may still report while the
  // process exits.
  static auto* queue = new std::shared_ptr<ReplyQueue>(ReplyQueue::Create(
      std::move(main_loop), base::BindRepeating(&SendToLauncher)));
  return *queue;
}

// Replies about one file or about progress may wait for a batch.
ReplyQueue::Timing TimingOfFinish(int32_t code) {
  return code == FETRA_FINISH_FILE_DONE || code == FETRA_FINISH_FILE_FAILED
             ? ReplyQueue::Timing::kMayWait
             : ReplyQueue::Timing::kAtOnce;
}

}  // namespace

FetraDownloadNormalTask::FetraDownloadNormalTask(
    const FetraDownloadParams& params)
    : replies_(ProcessReplyQueue(base::ThreadTaskRunnerHandle::Get())),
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
  std::string failure;
  std::string request;
  bool stopped = false;
  {
    // A stop from the launcher ends the list fetches of this composition.
    ListFetchStop::Composing composing(routing_id_);
    request = BuildRequestForType(config->type, &count, &failure);
    stopped = ListFetchStop::Stopped().load();
  }
  if (stopped) {
    // The launcher no longer waits for this task: nothing is started and
    // nothing is said; the stop message itself follows.
    std::cerr << "[FetraDownloadNormalTask] stopped while fetching the lists\n"
              << std::flush;
    return;
  }
  if (!failure.empty()) {
    // Nothing can be downloaded: the launcher learns it as a failed
    // download, so the player is told and may start again.
    std::cerr << "[FetraDownloadNormalTask] no download: " + failure + "\n"
              << std::flush;
    // This class's own sender: the task is still being made.
    FetraDownloadNormalTask::SendFinish(FETRA_FINISH_FAILED,
                                        base::UTF8ToUTF16(failure));
    return;
  }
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
  Send(std::make_unique<FetraProcessHostMsg_ProgressInfo>(routing_id_, info),
       ReplyQueue::Timing::kMayWait);
}

void FetraDownloadNormalTask::SendOutput(int32_t code,
                                         const std::u16string& text) {
  Send(std::make_unique<FetraProcessHostMsg_OutputInfo>(
           routing_id_, FetraOutputInfo{code, text}),
       ReplyQueue::Timing::kAtOnce);
}

void FetraDownloadNormalTask::SendFinish(int32_t code,
                                         const std::u16string& text) {
  Send(std::make_unique<FetraProcessHostMsg_FinishInfo>(
           routing_id_, FetraOutputInfo{code, text}),
       TimingOfFinish(code));
}

void FetraDownloadNormalTask::StopDownload() {
  ClearDownloadTask();
}

void FetraDownloadNormalTask::Send(std::unique_ptr<IPC::Message> msg,
                                   ReplyQueue::Timing timing) {
  replies_->Add(std::move(msg), timing);
}

}  // namespace fetra
