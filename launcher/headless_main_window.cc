#include "launcher/headless_main_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/location.h"
#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "launcher/install_paths.h"
#include "launcher/install_state.h"
#include "launcher/launcher_switches.h"
#include "launcher/task_mgr.h"
#include "launcher/update_config.h"
#include "platform/message_box.h"
#include "platform/shell_execute.h"
#include "reporter/usage_reporter.h"

namespace {

float Approach(float from, float to, float k) {
  return std::min(to, from + (to - from) * k);
}

void Show(const std::string& line) {
  printf("[launcher] %s\n", line.c_str());
  fflush(stdout);
}

}  // namespace

HeadlessMainWindow::HeadlessMainWindow() = default;

HeadlessMainWindow::~HeadlessMainWindow() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  Destroy();
}

void HeadlessMainWindow::Init() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  GetPendingPatchVersions(true);
  task_mgr_ = std::make_unique<TaskMgr>(this);
  RefreshGameState();
  ShowDownloadTips(false);
  if (IsAutoStartDownload())
    OnBtnStart();
}

void HeadlessMainWindow::Destroy() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  tick_timer_.Stop();
  task_mgr_.reset();
}

void HeadlessMainWindow::OnBtnStart() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (GetGameInstallState(4) == kInstallStateReady)
    StartGame();
  StartTask();
}

void HeadlessMainWindow::StartTask() {
  task_mgr_->Start();
  if (!tick_timer_.IsRunning()) {
    tick_timer_.Start(FROM_HERE,
                      base::TimeDelta::FromMilliseconds(kTickMilliseconds),
                      this, &HeadlessMainWindow::OnTick);
  }
  ShowDownloadTips(true);
}

void HeadlessMainWindow::StartGame() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  CleanTempDownloadDir();
  base::FilePath game = GetGameRootDir().Append("launch.exe");
  Show("starting " + game.value());
  platform::ShellExecuteRunAsAndWait(game);
  reporter::ReportOpEvent("new_launcher", "start_old_launch", "");
  // The process ends at once. The report may still be in flight on its own
  // thread; ending without tearing down the libraries under it keeps that
  // thread from crashing.
  fflush(nullptr);
  _exit(0);
}

void HeadlessMainWindow::ConfirmCancelDownload() {
  std::u16string prompt = task_mgr_->GetCancelPrompt();
  if (!prompt.empty()) {
    std::string text =
        base::StringPrintf(base::UTF16ToUTF8(prompt).c_str(),
                           static_cast<int>(stats_.rest_time / 60));
    if (platform::MessageBoxW(nullptr, base::UTF8ToUTF16(text), u"提示",
                              platform::MB_OKCANCEL) != platform::IDOK) {
      return;
    }
  }
  task_mgr_->Stop();
  tick_timer_.Stop();
  ShowDownloadTips(false);
}

void HeadlessMainWindow::RefreshGameState() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ShowDownloadTips(false);
  const int state = GetGameInstallState(task_mgr_ ? task_mgr_->GetStage() : 0);
  LOG(INFO) << "install state " << state;
  switch (state) {
    case kInstallStateNeedFullPackage:
      SetStartButton(u"下载完整包", true, u"skin_btn_start_install");
      CreateDesktopShortcut(GetLauncherExePath().AsUTF16Unsafe());
      break;
    case kInstallStatePatchPending:
      GetPendingPatchVersions(false);
      SetStartButton(u"更新", true, u"skin_btn_start_install");
      break;
    case kInstallStateReady:
      CreateDesktopShortcut(
          GetGameRootDir().Append("launch.exe").AsUTF16Unsafe());
      StartGame();
    default:
      break;
  }
}

void HeadlessMainWindow::SetProgress(float value, bool smooth, float lead) {
  if (smooth && bar_target_ > value)
    return;
  bar_target_ = value;
  bar_lead_ = lead;
  if (smooth && value > bar_value_ && value < 1.0f)
    SetBarValue(Approach(bar_value_, value, 0.1f));
  else
    SetBarValue(value);
}

void HeadlessMainWindow::SetBarValue(float x) {
  bar_value_ = x;
  if (!(x > 0))
    return;
  int percent =
      static_cast<int>(((range_end_ - range_begin_) * x + range_begin_) * 100);
  percent = std::clamp(percent, 0, 100);
  if (percent != shown_percent_) {
    shown_percent_ = percent;
    Show(base::StringPrintf("progress %d%%", percent));
  }
}

void HeadlessMainWindow::SetProgressText(const std::u16string& text) {
  if (!text.empty())
    Show(base::UTF16ToUTF8(text));
}

void HeadlessMainWindow::SetStartButton(const std::u16string& caption,
                                        bool enabled,
                                        const std::u16string& skin) {
  if (skin == button_skin_ && enabled == button_enabled_)
    return;
  button_skin_ = skin;
  button_enabled_ = enabled;
  Show("start button " + base::UTF16ToUTF8(skin) +
       (enabled ? " enabled" : " disabled"));
}

void HeadlessMainWindow::SetDelayedProgressText(int ticks,
                                                const std::u16string& text) {
  delayed_pending_ = ticks > 0;
  delay_ticks_ = ticks;
  delayed_text_ = text;
}

void HeadlessMainWindow::AnimateProgress(int ticks) {
  animating_ = ticks > 0;
  anim_ticks_ = ticks * 10;
}

void HeadlessMainWindow::SetProgressRange(float begin, float end) {
  range_begin_ = begin;
  range_end_ = end;
}

void HeadlessMainWindow::UpdateDownloadStats(const DownloadStats& stats) {
  stats_ = stats;
}

void HeadlessMainWindow::ReportFailure(int code, const std::u16string& text) {
  reporter::ReportOpEvent("new_launcher", "new_launcher_failed",
                          base::StringPrintf("%d", code));
  platform::MessageBoxW(nullptr, text, u"提示", platform::MB_OK);
}

void HeadlessMainWindow::ShowDownloadTips(bool show) {}

void HeadlessMainWindow::OnTick() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (animating_) {
    if (--anim_ticks_ < 0)
      animating_ = false;
    if (bar_target_ > bar_value_)
      SetBarValue(Approach(bar_value_, bar_target_, 0.01f));
    else if (bar_value_ < 1.0f && bar_value_ < bar_target_ + bar_lead_)
      SetBarValue(bar_value_ + 0.0002f);
  }
  if (delayed_pending_ && --delay_ticks_ < 0) {
    SetProgressText(delayed_text_);
    delayed_pending_ = false;
  }
  if (task_mgr_)
    task_mgr_->Tick();
}
