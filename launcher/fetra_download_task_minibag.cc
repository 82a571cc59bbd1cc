#include "launcher/fetra_download_task_minibag.h"

#include <utility>

#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/install_paths.h"
#include "launcher/install_state.h"
#include "launcher/launcher_switches.h"
#include "launcher/unzipfull_process_host.h"
#include "launcher/worker_killer.h"
#include "reporter/usage_reporter.h"

namespace {

constexpr char16_t kSkinDownload[] = u"skin_btn_start_download";
constexpr char16_t kSkinInstall[] = u"skin_btn_start_install";

bool StateAllowsFinish(int state) {
  return state == kInstallStatePatchPending || state == kInstallStateReady;
}

}  // namespace

FetraDownloadTaskMiniBag::FetraDownloadTaskMiniBag(
    FetraProcessDelegate* delegate)
    : FetraDownloadTaskBase(delegate, TASK_KIND_MINI_BAG) {}

FetraDownloadTaskMiniBag::~FetraDownloadTaskMiniBag() = default;

float FetraDownloadTaskMiniBag::WholeDownloadPercent() const {
  if (stats().size <= 0)
    return -100;
  // The event carries the ratio of whole numbers (0 until done, then 100).
  // NOLINTNEXTLINE(bugprone-integer-division)
  return static_cast<float>(100 * (stats().bytes / stats().size));
}

void FetraDownloadTaskMiniBag::Start() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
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

  delegate()->SetProgressRange(0, 0.5f);
  delegate()->SetStartButton(u"下载微端包", false, kSkinDownload);
  delegate()->SetProgressText(std::u16string());
  ResetStartTime();
  ReportProgressEvent("minibag_download_start", -1, WholeDownloadPercent(), -1,
                      -1);
}

void FetraDownloadTaskMiniBag::Stop() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  SendStopDownload();
  set_running(false);
  delegate()->SetProgress(0, false, 0.1f);
  delegate()->SetStartButton(u"下载完整包", true, kSkinInstall);
  delegate()->SetProgressText(u"已暂停");
  ReportProgressEvent("minibag_download_quit", -1, WholeDownloadPercent(), -1,
                      -1);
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
  const int percent =
      info.size != 0
          ? static_cast<int>(100.0 * static_cast<double>(info.bytes) /
                             static_cast<double>(info.size))
          : 0;
  if (percent % 10 != 0 || !TakeNewPercent(percent))
    return;
  const int elapsed = static_cast<int>(GetElapsedSeconds());
  if (percent >= 100) {
    ReportProgressEvent("minibag_download_complete", elapsed,
                        static_cast<float>(percent), -1, -1);
  } else {
    ReportProgressEvent("minibag_download_progress", elapsed,
                        static_cast<float>(percent),
                        static_cast<double>(info.speed_mb) * 1024, -1);
  }
}

void FetraDownloadTaskMiniBag::OnFetrDownloadFinishInfo(
    int code,
    const std::u16string& text) {
  if (!running())
    return;
  if (code == 0) {
    delegate()->SetProgressText(u"全部下载完成");
    delegate()->SetStartButton(u"安装中", false, kSkinInstall);
    delegate()->SetDelayedProgressText(-1, std::u16string());
    BeginInstall();
  } else {
    ShowFinishFailure(code, text);
  }
  FetraDownloadTaskBase::OnFetrDownloadFinishInfo(code, text);
}

void FetraDownloadTaskMiniBag::OnFetrDownloadOutputInfo(
    int code,
    const std::u16string& text) {
  HandleOutputInfo(code, text);
}

void FetraDownloadTaskMiniBag::BeginInstall() {
  settle_ticks_ = 0;
  StopFetraProcess();
  delegate()->ShowDownloadTips(false);
  delegate()->SetProgressRange(0.5f, 1);
  delegate()->SetProgressText(u"开始安装");
  delegate()->SetStartButton(u"安装中", false, kSkinInstall);
  StartInstall();
}

void FetraDownloadTaskMiniBag::StartInstall() {
  KillProcessesByName(kUnZipExeName);
  // The new host exists before the previous one goes.
  auto host = std::make_unique<UnZipFullProcessHost>(delegate(), this);
  std::swap(unzip_host_, host);
  host.reset();
  installing_ = true;
  ResetStartTime();
  ReportProgressEvent("minibag_install_start", -1, -1, -1, -1);
}

void FetraDownloadTaskMiniBag::QuitInstall() {
  unzip_host_.reset();
  installing_ = false;
  ReportProgressEvent("minibag_install_quit", -1, unzip_progress_ * 100, -1,
                      -1);
}

void FetraDownloadTaskMiniBag::OnUnZipProgressInfo(float progress) {
  unzip_progress_ = progress;
  const int elapsed = static_cast<int>(GetElapsedSeconds());
  const int percent = static_cast<int>(progress * 100);
  if (percent % 10 != 0 || !TakeNewPercent(percent))
    return;
  ReportProgressEvent(
      percent >= 100 ? "minibag_install_complete" : "minibag_install_progress",
      elapsed, static_cast<float>(percent), -1, -1);
}

void FetraDownloadTaskMiniBag::OnUnZipOutputInfo(int code,
                                                 const std::u16string& text) {
  if (code != 1)
    return;
  delegate()->ReportFailure(LAUNCHER_FAILURE_UNZIP, text);
  ReportOpEvent("unzipfailed", base::UTF16ToUTF8(text), "");
}

void FetraDownloadTaskMiniBag::Tick() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!installing_)
    return;
  delegate()->SetProgress(unzip_progress_, false, 0.1f);
  if (unzip_progress_ < 1) {
    delegate()->SetProgressText(base::UTF8ToUTF16(
        base::StringPrintf("安装中 %d%% 预计剩余时间：%d分钟（第2步/共2步）",
                           static_cast<int>(unzip_progress_ * 100),
                           static_cast<int>((1 - unzip_progress_) * 10 + 1))));
    return;
  }
  if (!IsInstallFinished())
    MarkInstallFinished();
  if (settle_ticks_ < kSettleTicks) {
    ++settle_ticks_;
    if (StateAllowsFinish(GetGameInstallState(4)) && CleanTempDownloadDir())
      settle_ticks_ = kSettleTicks;
    return;
  }
  if (StateAllowsFinish(GetGameInstallState(4))) {
    QuitInstall();
    installing_ = false;
    delegate()->SetProgressText(u"安装完成（第2步/共2步）");
    delegate()->RefreshGameState();
  } else {
    installing_ = false;
    delegate()->SetProgressText(u"安装失败，请重试");
    delegate()->RefreshGameState();
  }
}

std::u16string FetraDownloadTaskMiniBag::GetCancelPrompt() {
  return u"预计还有%d分钟下载完成，确定要取消下载吗？";
}
