/*
 * The delegate calls from the tasks are forwarded to a MainWindowModel, and the model's observer
 * callbacks print each visible change to standard output. A repeating timer drives the model's
 * frames, and the model's tick signal drives the task manager. Init must run before the start
 * button is pressed, because StartTask uses task_mgr_ without a null check; RefreshGameState
 * instead falls back to stage 0 when there is no manager. When the install state is ready, the
 * game is started and the process ends inside StartGame.
 */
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

// The flush makes each line appear at once, even when stdout is a pipe and not a terminal.
void Show(const std::string& line) {
  printf("[launcher] %s\n", line.c_str());
  fflush(stdout);
}

}  // namespace

HeadlessMainWindow::HeadlessMainWindow() {
  model_.AddObserver(this);
}

HeadlessMainWindow::~HeadlessMainWindow() {
  // Destroy runs first, so the timer stops and the task manager goes while this window is still
  // the model's observer.
  Destroy();
  model_.RemoveObserver(this);
}

void HeadlessMainWindow::Init() {
  GetPendingPatchVersions(true);
  task_mgr_ = std::make_unique<TaskMgr>(this);
  RefreshGameState();
  ShowDownloadTips(false);
  if (IsAutoStartDownload())
    OnBtnStart();
}

void HeadlessMainWindow::Destroy() {
  tick_timer_.Stop();
  task_mgr_.reset();
}

void HeadlessMainWindow::OnBtnStart() {
  // If the state for stage 4 is ready, StartGame ends the process, so StartTask is reached only in
  // the other states.
  if (GetGameInstallState(4) == kInstallStateReady)
    StartGame();
  StartTask();
}

void HeadlessMainWindow::StartTask() {
  task_mgr_->Start();
  // The check makes a second press keep the running timer as it is; starting it again would
  // restart its schedule.
  if (!tick_timer_.IsRunning()) {
    tick_timer_.Start(FROM_HERE,
                      base::TimeDelta::FromMilliseconds(kTickMilliseconds),
                      this, &HeadlessMainWindow::OnTick);
  }
  ShowDownloadTips(true);
}

void HeadlessMainWindow::StartGame() {
  CleanTempDownloadDir();
  base::FilePath game = GetGameRootDir().Append("launch.exe");
  Show("starting " + game.value());
  // This waits for the game launcher to end before the usage event is sent.
  platform::ShellExecuteRunAsAndWait(game);
  ReportOpEvent("new_launcher", "start_old_launch", "");
  // The process ends at once. The report may still be in flight on its own
  // thread; ending without tearing down the libraries under it keeps that
  // thread from crashing.
  fflush(nullptr);
  _exit(0);
}

void HeadlessMainWindow::ConfirmCancelDownload() {
  std::u16string prompt = task_mgr_->GetCancelPrompt();
  // An empty prompt means the task has no question, so the download stops without asking the user.
  if (!prompt.empty()) {
    std::u16string text =
        MainWindowModel::FormatCancelPrompt(prompt, model_.stats().rest_time);
    // Any answer other than OK leaves the task and the ticks running.
    if (platform::MessageBoxW(nullptr, text, u"提示", MB_OKCANCEL) != IDOK) {
      return;
    }
  }
  task_mgr_->Stop();
  tick_timer_.Stop();
  ShowDownloadTips(false);
}

void HeadlessMainWindow::RefreshGameState() {
  ShowDownloadTips(false);
  // Before Init there is no task manager, and the state is computed for stage 0.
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
      // StartGame ends the process, so nothing after this case runs.
      StartGame();
    default:
      break;
  }
}

void HeadlessMainWindow::SetProgress(float value, bool smooth, float lead) {
  model_.SetProgress(value, smooth, lead);
}

void HeadlessMainWindow::SetProgressText(const std::u16string& text) {
  model_.SetProgressText(text);
}

void HeadlessMainWindow::SetStartButton(const std::u16string& caption,
                                        bool enabled,
                                        const std::u16string& skin) {
  // The caption is dropped, because the model is given only the skin and the enabled flag.
  model_.SetStartButton(skin, enabled);
}

void HeadlessMainWindow::SetDelayedProgressText(int ticks,
                                                const std::u16string& text) {
  model_.SetDelayedProgressText(ticks, text);
}

void HeadlessMainWindow::AnimateProgress(int ticks) {
  model_.AnimateProgress(ticks);
}

void HeadlessMainWindow::SetProgressRange(float begin, float end) {
  model_.SetProgressRange(begin, end);
}

void HeadlessMainWindow::UpdateDownloadStats(const DownloadStats& stats) {
  model_.UpdateDownloadStats(stats);
}

void HeadlessMainWindow::OnBarPercent(int percent) {
  // Only changes are printed, so repeated reports of the same percent give one line.
  if (percent != shown_percent_) {
    shown_percent_ = percent;
    Show(base::StringPrintf("progress %d%%", percent));
  }
}

void HeadlessMainWindow::OnProgressText(const std::u16string& text) {
  // Empty texts, which the tasks send to clear the line, print nothing.
  if (!text.empty())
    Show(base::UTF16ToUTF8(text));
}

void HeadlessMainWindow::OnStartButton(const std::u16string& skin,
                                       bool enabled) {
  // Calls that repeat the current skin and state print nothing.
  if (skin == button_skin_ && enabled == button_enabled_)
    return;
  button_skin_ = skin;
  button_enabled_ = enabled;
  Show("start button " + base::UTF16ToUTF8(skin) +
       (enabled ? " enabled" : " disabled"));
}

void HeadlessMainWindow::ReportFailure(int code, const std::u16string& text) {
  // The event carries the failure code as a decimal string and is sent before the message box
  // blocks.
  ReportOpEvent("new_launcher", "new_launcher_failed",
                base::StringPrintf("%d", code));
  platform::MessageBoxW(nullptr, text, u"提示", MB_OK);
}

void HeadlessMainWindow::ShowDownloadTips(bool show) {
  model_.ShowDownloadTips(show);
}

void HeadlessMainWindow::OnTick() {
  // The timer fires once per tick; the model counts six frames a tick.
  for (int frame = 0; frame < 5; ++frame)
    model_.OnNextFrame();
  // Only the sixth frame's result is checked. When the model reports that a tick is due and a task
  // manager exists, the manager ticks.
  if (model_.OnNextFrame() && task_mgr_)
    task_mgr_->Tick();
}
