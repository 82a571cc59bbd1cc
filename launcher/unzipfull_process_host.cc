/*
 * Drives one unzip worker process for the full-package task. Construction launches the worker.
 * When the worker's host reports it ready, a route is registered under a fresh routing id, and the
 * start message names the temporary download folder as source and the launcher folder as output.
 * Replies are dispatched by type to the task delegate. Each exit relaunches the worker until the
 * exit count reaches kMaxExits; the main delegate is then told of the failure and nothing is
 * relaunched.
 */
#include "launcher/unzipfull_process_host.h"

#include "base/files/file_path.h"
#include "fetra/src/content/common/worker_messages.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/install_paths.h"
#include "launcher/task_codes.h"
#include "launcher/task_delegate.h"
#include "launcher/worker_programs.h"

UnZipFullProcessHost::UnZipFullProcessHost(FetraProcessDelegate* delegate,
                                           TaskDelegate* task_delegate)
    : delegate_(delegate), task_delegate_(task_delegate) {
  StartWorker();
}

UnZipFullProcessHost::~UnZipFullProcessHost() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Cleared before the reset below, so the null checks in the handlers skip forwarding from then
  // on.
  delegate_ = nullptr;
  task_delegate_ = nullptr;
  child_process_host_.Reset();
}

void UnZipFullProcessHost::StartWorker() {
  // Replacing the host releases the previous one with its route.
  child_process_host_ =
      ScopedChildProcessHost(this, base::FilePath(kUnZipExeName));
}

void UnZipFullProcessHost::ProcessReady(ChildProcessHost* host) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const int routing_id = child_process_host_->GetNextRoutingID();
  child_process_host_->AddRoute(routing_id, this);
  child_process_host_.set_routing_id(routing_id);
  UnZipParams params;
  params.routing_id = routing_id;
  params.source_dir = GetTempDownloadDir();
  params.output_dir = GetLauncherDir().AsUTF16Unsafe();
  child_process_host_->Send(new UnZipProcessMsg_StartUnZip(params));
}

void UnZipFullProcessHost::ProcessExited(ChildProcessHost* host,
                                         WorkerTerminationStatus status,
                                         int exit_code) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Exits are counted across relaunches, and a successful start does not reset the count. With
  // kMaxExits at 5, exits one to four relaunch the worker and the fifth gives up.
  ++exit_count_;
  if (exit_count_ >= kMaxExits) {
    exit_count_ = 0;
    // Set before the failure box, whose loop goes on ticking the task.
    gave_up_ = true;
    FetraProcessDelegate* delegate = delegate_;
    if (delegate) {
      delegate->ReportFailure(LAUNCHER_FAILURE_UNZIP, u"QVUnZip进程已退出！");
      delegate->RefreshGameState();
    }
    return;
  }
  // A new worker starts the unpacking again from the beginning; the routing
  // id it is given is 1 again, on its new host.
  StartWorker();
}

bool UnZipFullProcessHost::OnMessageReceived(const IPC::Message& message) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  using content::DispatchWorkerMessage;
  // Tries each message type in turn and stops at the first match. A result of false means no type
  // matched, so the message is left unhandled here.
  return DispatchWorkerMessage<UnZipProcessHostMsg_OutputInfo>(
             message,
             [this](const FetraOutputInfo& info) {
               OnOutputInfo(info.code, info.text);
             }) ||
         DispatchWorkerMessage<UnZipProcessHostMsg_FinishInfo>(
             message,
             [this](const FetraOutputInfo& info) {
               OnFinishInfo(info.code, info.text);
             }) ||
         DispatchWorkerMessage<UnZipProcessHostMsg_ProgressInfo>(
             message, [this](float progress) { OnProgressInfo(progress); });
}

void UnZipFullProcessHost::OnOutputInfo(int code, const std::u16string& text) {
  if (task_delegate_)
    task_delegate_->OnUnZipOutputInfo(code, text);
}

void UnZipFullProcessHost::OnFinishInfo(int code, const std::u16string& text) {
  // The start of each item's extraction: nothing to do with it here.
}

// Progress is passed on as received, without clamping or scaling.
void UnZipFullProcessHost::OnProgressInfo(float progress) {
  if (task_delegate_)
    task_delegate_->OnUnZipProgressInfo(progress);
}
