/*
 * Downloads the full package and then unpacks it. The download runs in the worker through the base
 * class, and its finish reply leads to BeginInstall, which stops the worker and starts an unzip
 * host. The unzip worker reports through OnUnZipProgressInfo and OnUnZipOutputInfo, while Tick,
 * called from outside, drives the bar, waits for the install state and ends the install.
 * installing_ gates every step after the download. running() gates the download replies.
 */
#include "launcher/fetra_download_task_minibag.h"

#include <climits>
#include <cmath>
#include <utility>

#include "base/bind.h"
#include "base/location.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/thread_task_runner_handle.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/install_paths.h"
#include "launcher/install_state.h"
#include "launcher/launcher_switches.h"
#include "launcher/progress_figures.h"
#include "launcher/unzipfull_process_host.h"
#include "launcher/worker_killer.h"
#include "reporter/usage_reporter.h"

namespace {

constexpr char16_t kSkinDownload[] = u"skin_btn_start_download";
constexpr char16_t kSkinInstall[] = u"skin_btn_start_install";
constexpr char16_t kInstallFailedText[] = u"安装失败，请重试";

bool StateAllowsFinish(int state) {
  return state == kInstallStatePatchPending || state == kInstallStateReady;
}

}  // namespace

FetraDownloadTaskMiniBag::FetraDownloadTaskMiniBag(
    FetraProcessDelegate* delegate)
    : FetraDownloadTaskBase(delegate, TASK_KIND_MINI_BAG) {}

FetraDownloadTaskMiniBag::~FetraDownloadTaskMiniBag() = default;

float FetraDownloadTaskMiniBag::WholeDownloadPercent() const {
  // With no size known yet the events carry -100. Otherwise the quotient is whole, so 999 bytes of
  // 1000 give 0 and 1000 of 1000 give 100.
  if (stats().size <= 0)
    return -100;
  // The event carries the ratio of whole numbers (0 until done, then 100).
  // NOLINTNEXTLINE(bugprone-integer-division)
  return static_cast<float>(100 * (stats().bytes / stats().size));
}

void FetraDownloadTaskMiniBag::Start() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // In the unzip test mode the download is skipped and the install starts at once.
  if (IsOnlyTestUnzip()) {
    BeginInstall();
    return;
  }
  LaunchFetraProcess();
  set_local_check(false);

  FetraDownloadParams params;
  params.root_path = base::UTF16ToUTF8(GetTempDownloadDir());
  params.thread_num = std::string(1, '\x02');
  params.download_type = DOWNLOAD_TYPE_FULL;
  params.log_open = false;
  params.use_https = true;
  params.split_parts = false;
  RegisterAndStartDownload(std::move(params));

  // The download fills the first half of the bar; BeginInstall moves the range to the second half.
  delegate()->SetProgressRange(0, 0.5f);
  delegate()->SetStartButton(u"下载微端包", false, kSkinDownload);
  delegate()->SetProgressText(std::u16string());
  ResetStartTime();
  reporter::ReportProgressEvent("minibag_download_start", -1,
                                WholeDownloadPercent(), -1, -1);
}

void FetraDownloadTaskMiniBag::Stop() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  SendStopDownload();
  // Cleared so that later progress and finish replies, and a loss of the worker, are ignored until
  // Start runs again.
  set_running(false);
  delegate()->SetProgress(0, false, 0.1f);
  delegate()->SetStartButton(u"下载完整包", true, kSkinInstall);
  delegate()->SetProgressText(u"已暂停");
  reporter::ReportProgressEvent("minibag_download_quit", -1,
                                WholeDownloadPercent(), -1, -1);
}

void FetraDownloadTaskMiniBag::OnFetrDownloadProgressInfo(
    const FetraProgressInfo& info) {
  if (!running())
    return;
  ShowProgress(
      info, "正在下载文件 %d%%（%dMB/s） 预计剩余时间：%d分钟（第1步/共2步）",
      "正在下载文件 %d%%（%dMB/s） 预计剩余时间：%d秒（第1步/共2步）",
      "正在下载文件 %d%%（%dMB/s）（第1步/共2步）");
  if (info.speed_mb == -1)
    return;
  // A size of 0 gives 0 instead of a division. For example, 300 of 1000 bytes gives 30, which is
  // sent once, while 250 gives 25, which is skipped as it is not a multiple of 10.
  const int percent = info.size != 0
                          ? ClampedInt(100.0 * static_cast<double>(info.bytes) /
                                           static_cast<double>(info.size),
                                       0, 100)
                          : 0;
  if (percent % 10 != 0 || !TakeNewPercent(percent))
    return;
  const int elapsed = static_cast<int>(GetElapsedSeconds());
  if (percent >= 100) {
    reporter::ReportProgressEvent("minibag_download_complete", elapsed,
                                  static_cast<float>(percent), -1, -1);
  } else {
    reporter::ReportProgressEvent(
        "minibag_download_progress", elapsed, static_cast<float>(percent),
        static_cast<double>(info.speed_mb) * 1024, -1);
  }
}

void FetraDownloadTaskMiniBag::OnFetrDownloadFinishInfo(
    int code,
    const std::u16string& text) {
  if (!running())
    return;
  if (code == FETRA_FINISH_DONE) {
    delegate()->SetProgressText(u"全部下载完成");
    delegate()->SetStartButton(u"安装中", false, kSkinInstall);
    delegate()->SetDelayedProgressText(-1, std::u16string());
    BeginInstall();
  } else {
    ShowFinishFailure(code, text);
  }
  // The base records failures as usage events after the texts are shown.
  FetraDownloadTaskBase::OnFetrDownloadFinishInfo(code, text);
}

void FetraDownloadTaskMiniBag::OnFetrDownloadOutputInfo(
    int code,
    const std::u16string& text) {
  HandleOutputInfo(code, text);
}

void FetraDownloadTaskMiniBag::BeginInstall() {
  settle_ticks_ = 0;
  // Clears running, so the worker's exit after the download does not restart it.
  StopFetraProcess();
  delegate()->ShowDownloadTips(false);
  delegate()->SetProgressRange(0.5f, 1);
  delegate()->SetProgressText(u"开始安装");
  delegate()->SetStartButton(u"安装中", false, kSkinInstall);
  StartInstall();
}

void FetraDownloadTaskMiniBag::StartInstall() {
  // Unzip workers left over from an earlier run are killed by name before the new host starts one.
  platform::KillProcessesByName(kUnZipExeName);
  // The new host exists before the previous one goes.
  auto host = std::make_unique<UnZipFullProcessHost>(delegate(), this);
  std::swap(unzip_host_, host);
  // Destroys the previous unzip host, if there was one, only after the new one is in place.
  host.reset();
  installing_ = true;
  // Starts the install phase: elapsed time counts from here and the download's reported percents
  // are forgotten.
  ResetStartTime();
  reporter::ReportProgressEvent("minibag_install_start", -1, -1, -1, -1);
}

void FetraDownloadTaskMiniBag::QuitInstall() {
  unzip_host_.reset();
  installing_ = false;
  reporter::ReportProgressEvent("minibag_install_quit", -1,
                                unzip_progress_ * 100, -1, -1);
}

void FetraDownloadTaskMiniBag::OnUnZipProgressInfo(float progress) {
  // A figure that is not a number is no progress (it must not read as done);
  // others are kept as they come (the worker ends with a figure above 1).
  unzip_progress_ = std::isnan(progress) ? 0.0f : progress;
  const int elapsed = static_cast<int>(GetElapsedSeconds());
  const int percent = PercentOf(unzip_progress_);
  // The same rule as for the download: each multiple of 10 is reported once in this phase.
  if (percent % 10 != 0 || !TakeNewPercent(percent))
    return;
  reporter::ReportProgressEvent(
      percent >= 100 ? "minibag_install_complete" : "minibag_install_progress",
      elapsed, static_cast<float>(percent), -1, -1);
}

void FetraDownloadTaskMiniBag::OnUnZipOutputInfo(int code,
                                                 const std::u16string& text) {
  if (code != UNZIP_OUTPUT_FAILED)
    return;
  delegate()->ReportFailure(LAUNCHER_FAILURE_UNZIP, text);
  reporter::ReportOpEvent("unzipfailed", base::UTF16ToUTF8(text), "");
  // The unzip host is still delivering this reply; the install ends once it
  // has returned.
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&FetraDownloadTaskMiniBag::EndFailedInstall,
                                weak_factory_.GetWeakPtr()));
}

void FetraDownloadTaskMiniBag::EndFailedInstall() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Returns when Tick has already ended the install, or when an earlier posted failure has already
  // run.
  if (!installing_)
    return;
  // The package does not unpack: the player is asked to download it again,
  // so the window offers the start button of the install state once more.
  unzip_host_.reset();
  installing_ = false;
  delegate()->SetProgressText(kInstallFailedText);
  delegate()->RefreshGameState();
}

void FetraDownloadTaskMiniBag::Tick() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!installing_)
    return;
  // Checked before the progress, so a host that gave up does not keep the bar moving.
  if (unzip_host_ && unzip_host_->gave_up()) {
    // The unzip worker was lost for the fifth time: the host has reported
    // it and the window shows the install state's start button again, so
    // the install is over.
    unzip_host_.reset();
    installing_ = false;
    delegate()->SetProgressText(kInstallFailedText);
    return;
  }
  delegate()->SetProgress(unzip_progress_, false, 0.1f);
  if (unzip_progress_ < 1) {
    delegate()->SetProgressText(base::UTF8ToUTF16(base::StringPrintf(
        "安装中 %d%% 预计剩余时间：%d分钟（第2步/共2步）",
        PercentOf(unzip_progress_),
        ClampedInt((1 - unzip_progress_) * 10 + 1, 0, INT_MAX))));
    return;
  }
  // The mark is written only once, however many ticks see the unpacking complete.
  if (!IsInstallFinished())
    MarkInstallFinished();
  if (settle_ticks_ < kSettleTicks) {
    ++settle_ticks_;
    // When the state already allows finishing and the download directory has been removed, the
    // wait is cut short, and the next tick ends the install.
    if (StateAllowsFinish(GetGameInstallState(4)) && CleanTempDownloadDir())
      settle_ticks_ = kSettleTicks;
    return;
  }
  // After the wait, the state is read once more: it either ends the install as done or ends it as
  // failed.
  if (StateAllowsFinish(GetGameInstallState(4))) {
    QuitInstall();
    installing_ = false;
    delegate()->SetProgressText(u"安装完成（第2步/共2步）");
    delegate()->RefreshGameState();
  } else {
    installing_ = false;
    delegate()->SetProgressText(kInstallFailedText);
    delegate()->RefreshGameState();
  }
}

std::u16string FetraDownloadTaskMiniBag::GetCancelPrompt() {
  // The %d is left for the caller to fill with the minutes.
  return u"预计还有%d分钟下载完成，确定要取消下载吗？";
}
