/*
 * Carries the work the two download tasks share: replies from the download worker arrive in
 * OnMessageReceived under the routing id that RegisterAndStartDownload registered, and are passed
 * to the virtual handlers that the subclasses override. A task starts the worker with
 * LaunchFetraProcess before it registers and sends its start message, and it ends the worker with
 * StopFetraProcess. The running flag decides whether a loss of the worker is restarted or ignored.
 * ShowProgress, ShowFinishFailure and HandleOutputInfo turn the worker's replies into status
 * texts, and the start time and the set of reported percents bound one phase of usage events.
 */
#include "launcher/fetra_download_task_base.h"

#include <ctime>
#include <utility>

#include "base/bind.h"
#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/child_process_host.h"
#include "launcher/download_failure_text.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/fetra_process_host.h"
#include "launcher/progress_figures.h"
#include "launcher/worker_killer.h"
#include "reporter/usage_reporter.h"

namespace {

constexpr char16_t kFetraExitedText[] = u"QVFetra进程已退出！";
constexpr char16_t kCheckingLocalFiles[] = u"正在校验本地文件，请稍等";

}  // namespace

FetraDownloadTaskBase::FetraDownloadTaskBase(FetraProcessDelegate* delegate,
                                             int kind)
    : delegate_(delegate), kind_(kind) {}

FetraDownloadTaskBase::~FetraDownloadTaskBase() = default;

bool FetraDownloadTaskBase::OnMessageReceived(const IPC::Message& message) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  using content::DispatchWorkerMessage;
  // The three kinds of reply are tried in turn and the first match stops the chain; the result is
  // false only when the message is none of them.
  return DispatchWorkerMessage<FetraProcessHostMsg_OutputInfo>(
             message,
             [this](const FetraOutputInfo& info) {
               OnFetrDownloadOutputInfo(info.code, info.text);
             }) ||
         DispatchWorkerMessage<FetraProcessHostMsg_FinishInfo>(
             message,
             [this](const FetraOutputInfo& info) {
               OnFetrDownloadFinishInfo(info.code, info.text);
             }) ||
         DispatchWorkerMessage<FetraProcessHostMsg_ProgressInfo>(
             message, [this](const FetraProgressInfo& info) {
               OnFetrDownloadProgressInfo(info);
             });
}

void FetraDownloadTaskBase::OnFetrDownloadFinishInfo(
    int code,
    const std::u16string& text) {
  // Only the two failure codes become usage events, each carrying the worker's whole text in
  // UTF-8; any other code reports nothing here.
  if (code == FETRA_FINISH_FAILED)
    reporter::ReportOpEvent("finish_failed", base::UTF16ToUTF8(text), "");
  else if (code == FETRA_FINISH_FILE_FAILED)
    reporter::ReportOpEvent("finish_failed2", base::UTF16ToUTF8(text), "");
}

void FetraDownloadTaskBase::OnFetrDownloadOutputInfo(
    int code,
    const std::u16string& text) {
  if (code == FETRA_OUTPUT_DOWNLOAD_FAILED)
    reporter::ReportOpEvent("download_failed", base::UTF16ToUTF8(text), "");
  else if (code == FETRA_OUTPUT_ERROR)
    reporter::ReportOpEvent("download_failed2", base::UTF16ToUTF8(text), "");
}

void FetraDownloadTaskBase::OnFetraProcessExit(int exit_code) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A worker that was stopped on purpose has already cleared running_ in StopFetraProcess, so its
  // exit is ignored here.
  if (!running_)
    return;
  // Losses one to four call Start again. On the fifth, the count goes back to zero, the download
  // stops and the window is told. The count is kept across those restarts and is reset only when
  // the task gives up.
  ++exit_count_;
  if (exit_count_ < kMaxExits) {
    Start();
    return;
  }
  exit_count_ = 0;
  Stop();
  delegate_->ReportFailure(LAUNCHER_FAILURE_FETRA_EXITED, kFetraExitedText);
  delegate_->RefreshGameState();
}

std::u16string FetraDownloadTaskBase::GetCancelPrompt() {
  return std::u16string();
}

ChildProcessHost* FetraDownloadTaskBase::GetChildProcessHost() {
  return process_host_ ? process_host_->child_process_host() : nullptr;
}

void FetraDownloadTaskBase::LaunchFetraProcess() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Download workers left over from an earlier run are killed by name first, so the new host does
  // not meet a second worker.
  platform::KillProcessesByName(kFetraExeName);
  // Set before the new host exists, so an exit that the new host reports counts as a loss.
  running_ = true;
  // The new host exists before the previous one goes.
  auto host = std::make_unique<FetraProcessHost>(base::BindRepeating(
      &FetraDownloadTaskBase::OnFetraProcessExit, weak_factory_.GetWeakPtr()));
  // After the swap, `host` holds the previous host, which is destroyed when the function returns.
  std::swap(process_host_, host);
}

void FetraDownloadTaskBase::StopFetraProcess() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Cleared before the host goes, so any exit it reports while it is torn down is ignored at the
  // running check.
  running_ = false;
  process_host_.reset();
}

void FetraDownloadTaskBase::RegisterAndStartDownload(
    FetraDownloadParams params) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ChildProcessHost* host = GetChildProcessHost();
  // Without a worker host nothing is sent and the routing id keeps its earlier value.
  if (!host)
    return;
  routing_id_ = host->GetNextRoutingID();
  host->AddRoute(routing_id_, this);
  process_host_->set_routing_id(routing_id_);
  params.routing_id = routing_id_;
  host->Send(new FetraProcessMsg_StartDownLoad(params));
}

void FetraDownloadTaskBase::SendStopDownload() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ChildProcessHost* host = GetChildProcessHost();
  // Uses the routing id from the last registration.
  if (host)
    host->Send(new FetraProcessMsg_StopDownload(routing_id_));
}

void FetraDownloadTaskBase::ResetStartTime() {
  start_time_ = static_cast<int64_t>(time(nullptr));
  // Clearing the set starts a new phase, so the same tens of percent can be reported again, for
  // example once by the download and once by the install.
  reported_percents_.clear();
}

float FetraDownloadTaskBase::GetElapsedSeconds() const {
  // Returns 0 until ResetStartTime has run. The clock counts in whole seconds, so the result has
  // no fraction.
  if (start_time_ <= 0)
    return 0;
  return static_cast<float>(static_cast<int64_t>(time(nullptr)) - start_time_);
}

bool FetraDownloadTaskBase::TakeNewPercent(int percent) {
  // The second member of set::insert is true only for a value that was not yet in the set.
  return reported_percents_.insert(percent).second;
}

void FetraDownloadTaskBase::ShowProgress(const FetraProgressInfo& info,
                                         const char* minutes_format,
                                         const char* seconds_format,
                                         const char* plain_format) {
  stats_.bytes = info.bytes;
  stats_.size = info.size;
  stats_.speed_mb = info.speed_mb;
  stats_.rest_time = info.rest_time;
  // The figures reach the window before any text, including those sent while local files are
  // checked.
  delegate_->UpdateDownloadStats(stats_);

  const int percent = PercentOf(info.progress);
  const int minutes = WholeMinutes(info.rest_time);
  const int seconds = WholeSeconds(info.rest_time);
  std::string text;
  // A speed of -1 marks the local check. A remaining time of 0 or less leaves the text empty, so
  // the line is cleared.
  if (info.speed_mb == -1) {
    if (info.rest_time > 60) {
      text = base::StringPrintf("正在校验本地文件 %d%% 预计剩余时间：%d分钟",
                                percent, minutes);
    } else if (info.rest_time > 0) {
      text = base::StringPrintf("正在校验本地文件 %d%% 预计剩余时间：%d秒",
                                percent, seconds);
    }
    delegate_->SetProgressText(base::UTF8ToUTF16(text));
    // A report of 0 leaves the bar where it is, so the start of a check does not move it back.
    if (info.progress > 0)
      delegate_->SetProgress(info.progress, true, 0.1f);
    return;
  }
  if (info.rest_time > 60)
    text = base::StringPrintf(minutes_format, percent, info.speed_mb, minutes);
  else if (info.rest_time > 0)
    text = base::StringPrintf(seconds_format, percent, info.speed_mb, seconds);
  else
    text = base::StringPrintf(plain_format, percent, info.speed_mb);
  delegate_->SetProgressText(base::UTF8ToUTF16(text));
  if (info.progress > 0)
    delegate_->SetProgress(info.progress, true, 0.1f);
  delegate_->AnimateProgress(10);
  delegate_->SetDelayedProgressText(50, std::u16string());
}

void FetraDownloadTaskBase::ShowFinishFailure(int code,
                                              const std::u16string& text) {
  // The worker's whole text goes to the log; the status line says the
  // reason.
  if (code != FETRA_FINISH_FILE_DONE)
    LOG(WARNING) << "download failed (" << code
                 << "): " << base::UTF16ToUTF8(text);
  // Built for every code, though the file-done case shows the worker's own text instead.
  const std::u16string failed = DownloadFailureStatus(text);
  switch (code) {
    case FETRA_FINISH_FAILED:
      delegate_->SetProgressText(failed);
      delegate_->SetStartButton(u"下载失败", true, u"skin_btn_start_install");
      delegate_->SetDelayedProgressText(-1, std::u16string());
      // The download is over: the detail panel, which lies over the start
      // button, goes, so the button can start it again.
      delegate_->ShowDownloadTips(false);
      break;
    case FETRA_FINISH_FILE_DONE:
      delegate_->SetProgressText(u"下载完成 " + text);
      // While the local check is still running, the line goes back to the check's text after the
      // delay.
      delegate_->SetDelayedProgressText(
          50, local_check_ ? kCheckingLocalFiles : std::u16string());
      break;
    case FETRA_FINISH_FILE_FAILED:
      delegate_->SetProgressText(failed);
      delegate_->SetDelayedProgressText(50, std::u16string());
      break;
    // Any code other than these three shows only the failure status.
    default:
      delegate_->SetProgressText(failed);
      break;
  }
}

void FetraDownloadTaskBase::HandleOutputInfo(int code,
                                             const std::u16string& text) {
  if (code == FETRA_OUTPUT_STATUS) {
    // Stays empty for any status text other than the two markers, so such a status clears the
    // line.
    std::u16string status;
    if (text == u"__DOWNLOAD_LOCAL_CHECK__") {
      status = kCheckingLocalFiles;
      local_check_ = true;
    } else if (text == u"__DOWNLOAD_REQUEST_START__") {
      delegate_->SetDelayedProgressText(50, std::u16string());
      status = u"校验本地文件完成";
      local_check_ = false;
    }
    delegate_->SetProgressText(status);
  } else if (code == FETRA_OUTPUT_ERROR) {
    delegate_->SetProgressText(u"程序出错了，请重试：" + text);
  } else if (code == FETRA_OUTPUT_VERSION) {
    stats_.version = text;
    delegate_->UpdateDownloadStats(stats_);
  }
  // Called with the class name because the subclasses override OnFetrDownloadOutputInfo to call
  // this method; a virtual call here would come back into them without end.
  FetraDownloadTaskBase::OnFetrDownloadOutputInfo(code, text);
}
