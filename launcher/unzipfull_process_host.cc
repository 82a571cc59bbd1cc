#include "launcher/unzipfull_process_host.h"

#include "base/files/file_path.h"
#include "fetra/src/content/common/worker_messages.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/install_paths.h"
#include "launcher/task_codes.h"
#include "launcher/task_delegate.h"

UnZipFullProcessHost::UnZipFullProcessHost(FetraProcessDelegate* delegate,
                                           TaskDelegate* task_delegate)
    : delegate_(delegate), task_delegate_(task_delegate) {
  StartWorker();
}

UnZipFullProcessHost::~UnZipFullProcessHost() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  delegate_ = nullptr;
  task_delegate_ = nullptr;
  ReleaseChildProcessHost(child_process_host_, this, routing_id_);
  child_process_host_ = nullptr;
}

void UnZipFullProcessHost::StartWorker() {
  // Replacing the host destroys the previous one with its routes.
  delete child_process_host_;
  child_process_host_ = new ChildProcessHost();
  child_process_host_->AddObserver(this);
  child_process_host_->Init(base::FilePath(kProgramName));
}

void UnZipFullProcessHost::ProcessReady(ChildProcessHost* host) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  routing_id_ = child_process_host_->GetNextRoutingID();
  child_process_host_->AddRoute(routing_id_, this);
  UnZipParams params;
  params.routing_id = routing_id_;
  params.source_dir = GetTempDownloadDir();
  params.output_dir = GetLauncherDir().AsUTF16Unsafe();
  child_process_host_->Send(new UnZipProcessMsg_StartUnZip(params));
}

void UnZipFullProcessHost::ProcessExited(ChildProcessHost* host,
                                         WorkerTerminationStatus status,
                                         int exit_code) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ++exit_count_;
  if (exit_count_ >= kMaxExits) {
    exit_count_ = 0;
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
  switch (message.type()) {
    case UnZipProcessHostMsg_OutputInfo::ID: {
      FetraOutputInfo info;
      if (!UnZipProcessHostMsg_OutputInfo::Read(message, &info)) {
        message.set_dispatch_error();
        return true;
      }
      OnOutputInfo(info.code, info.text);
      return true;
    }
    case UnZipProcessHostMsg_FinishInfo::ID: {
      FetraOutputInfo info;
      if (!UnZipProcessHostMsg_FinishInfo::Read(message, &info)) {
        message.set_dispatch_error();
        return true;
      }
      OnFinishInfo(info.code, info.text);
      return true;
    }
    case UnZipProcessHostMsg_ProgressInfo::ID: {
      float progress = 0;
      if (!UnZipProcessHostMsg_ProgressInfo::Read(message, &progress)) {
        message.set_dispatch_error();
        return true;
      }
      OnProgressInfo(progress);
      return true;
    }
    default:
      return false;
  }
}

void UnZipFullProcessHost::OnOutputInfo(int code, const std::u16string& text) {
  if (task_delegate_)
    task_delegate_->OnUnZipOutputInfo(code, text);
}

void UnZipFullProcessHost::OnFinishInfo(int code, const std::u16string& text) {
  // The start of each item's extraction: nothing to do with it here.
}

void UnZipFullProcessHost::OnProgressInfo(float progress) {
  if (task_delegate_)
    task_delegate_->OnUnZipProgressInfo(progress);
}
