/*
 * Implements the launcher's main window as the view of MainWindowModel and the delegate of its
 * TaskMgr. Window messages and button commands come in through ProcessWindowMessage and OnEvent,
 * TaskMgr's calls are passed on to the model, and the model's observer callbacks write the results
 * into named child controls and the task bar. Frame ticks are registered with the timeline only
 * while a task runs; each tick advances the model, which decides whether the task manager ticks
 * too. A process-wide count of initialised windows ends the UI loop when the last one is
 * destroyed. Starting the game waits for it to end and then ends the process.
 */
#include "launcher/ui/main_dlg.h"

#include <stdlib.h>

#include <atomic>

#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/install_paths.h"
#include "launcher/install_state.h"
#include "launcher/launcher_switches.h"
#include "launcher/task_mgr.h"
#include "launcher/ui/button_link_table.h"
#include "launcher/ui/launcher_dialogs.h"
#include "launcher/ui/status_line.h"
#include "launcher/ui/taskbar_progress.h"
#include "launcher/update_config.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/shell_execute.h"
#include "platform/system_message_box.h"
#include "reporter/usage_reporter.h"
#include "settings/https_url.h"
#include "soui/app.h"
#include "soui/controls.h"
#include "soui/modal_loop.h"
#include "soui/window.h"

using namespace SOUI;

namespace {

// Raised in OnInitDialog and lowered in OnDestroy, and only for a window whose counted_ flag is
// set, so no window is taken off the count twice or without having been added.
std::atomic<int> g_window_count{0};

std::string NoticeUrl(bool high_resolution) {
  return settings::HttpsUrl(
      platform::Setting::kOfficialHost,
      high_resolution ? "/client/2020/hd/v1.html" : "/client/2020/v1.html");
}

}  // namespace

int GetMainWindowCount() {
  return g_window_count.load();
}

// The model reports to this window from here until the destructor removes it as an observer.
CMainDlg::CMainDlg() : SHostWnd("LAYOUT:XML_MAINWND") {
  model_.AddObserver(this);
}

CMainDlg::~CMainDlg() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  model_.RemoveObserver(this);
  // Clears the task bar's progress.
  taskbar_.reset();
}

bool CMainDlg::ProcessWindowMessage(HWND hwnd,
                                    UINT msg,
                                    WPARAM wp,
                                    LPARAM lp,
                                    LRESULT& result) {
  switch (msg) {
    case WM_INITDIALOG:
      result = OnInitDialog();
      return true;
    case WM_CLOSE:
      OnClose();
      result = 0;
      return true;
    case WM_DESTROY:
      OnDestroy();
      result = 0;
      return true;
    // Both private messages carry parameters 0. UM_NOTICE_CLOSED has the same value the notice
    // dialog posts to the application's main window when it is destroyed.
    case UM_OPEN_NOTICE:
      OnOpenNotice();
      result = 0;
      return true;
    case UM_NOTICE_CLOSED:
      OnNoticeClosed();
      result = 0;
      return true;
    default:
      return ProcessDpiMessage(msg, wp, lp, result);
  }
}

bool CMainDlg::OnEvent(EventArgs* event) {
  // Only command events are handled here; any other event, and a command from a name not listed
  // below, answers false.
  if (event->GetID() != EVT_CMD)
    return false;
  const std::string& name = event->nameFrom;
  if (name == "btn_close")
    OnClose();
  else if (name == "btn_min")
    OnBtnMin();
  else if (name == "btn_start")
    OnBtnStart();
  else if (name == "btn_cancel_download_full_bag")
    ConfirmCancelDownload();
  else if (name == "btn_download_tip")
    OnBtnDownloadTip();
  else if (name == "btn_age_tip")
    OnBtnAgeTip();
  else if (name == "btn_famous")
    OnBtnFamous();
  else
    return false;
  return true;
}

LRESULT CMainDlg::OnInitDialog() {
  ++g_window_count;
  counted_ = true;
  UpdateDpiFollowFlag(this);
  HandleDpiInit();
  // task_mgr_ must exist before InitView: RefreshGameState reads its stage, and the automatic
  // start calls its Start.
  GetPendingPatchVersions(true);
  task_mgr_ = std::make_unique<TaskMgr>(this);
  InitView();
  return 0;
}

void CMainDlg::InitView() {
  for (const auto& [name, url] : GetButtonLinkTable()) {
    if (SWindow* button = FindChildByName(base::UTF16ToUTF8(name))) {
      button->SubscribeEvent(
          EVT_LBUTTONUP, [this](EventArgs* e) { return OnLinkButtonUp(e); });
    }
  }
  for (const char* name : {"btn_weibo", "btn_weixin"}) {
    if (SWindow* button = FindChildByName(name)) {
      button->SubscribeEvent(
          EVT_MOUSE_HOVER, [this](EventArgs* e) { return OnContactHover(e); });
    }
  }
  RefreshGameState();
  ShowDownloadTips(false);
  // A start asked for on the command line follows the same path as a click on the start button.
  if (IsAutoStartDownload())
    OnBtnStart();
}

void CMainDlg::RefreshGameState() {
  ShowDownloadTips(false);
  // Before the task manager exists, the state is computed for stage 0.
  const int state = GetGameInstallState(task_mgr_ ? task_mgr_->GetStage() : 0);
  LOG(INFO) << "install state " << state;
  StartButtonState button;
  // Back at the start button of state 1 or 2 nothing is under way: the bar
  // does not keep the figure of a task that ended or failed.
  if (state == kInstallStateNeedFullPackage ||
      state == kInstallStatePatchPending) {
    model_.ClearBar();
  }
  switch (state) {
    case kInstallStateNeedFullPackage:
      MainWindowModel::StartButtonForState(state, &button);
      SetStartButton(button.caption, button.enabled, button.skin);
      CreateDesktopShortcut(GetLauncherExePath().AsUTF16Unsafe());
      break;
    case kInstallStatePatchPending:
      GetPendingPatchVersions(false);
      MainWindowModel::StartButtonForState(state, &button);
      SetStartButton(button.caption, button.enabled, button.skin);
      break;
    // StartGame never returns, so there is no break; control leaves the process before the default
    // case is reached.
    case kInstallStateReady:
      CreateDesktopShortcut(
          GetGameRootDir().Append("launch.exe").AsUTF16Unsafe());
      StartGame();
    default:
      break;
  }
}

void CMainDlg::OnBtnStart() {
  // When the game is ready, StartGame ends the process, so StartTask runs only when the game is
  // not ready.
  if (GetGameInstallState(4) == kInstallStateReady)
    StartGame();
  StartTask();
}

void CMainDlg::StartTask() {
  task_mgr_->Start();
  StartFrameTicks();
  ShowDownloadTips(true);
}

void CMainDlg::StartGame() {
  CleanTempDownloadDir();
  const base::FilePath game = GetGameRootDir().Append("launch.exe");
  LOG(INFO) << "starting " << game.value();
  // The wait runs on the UI thread: no window is served until the game
  // ends.
  std::string error;
  if (!platform::ShellExecuteRunAsAndWait(game, &error)) {
    // The player is told why the game did not start before the launcher
    // ends; nothing else runs meanwhile.
    LOG(ERROR) << "cannot start " << game.value() << ": " << error;
    StopFrameTicks();
    platform::ShowSystemMessageBox(
        "无法启动游戏 " + game.value() + "：" + error, "提示");
  }
  // The report is sent whether or not the game started.
  reporter::ReportOpEvent("new_launcher", "start_old_launch", "");
  // The process ends at once with 0 through the normal exit, whose hooks
  // give the usage reports still in flight their time to arrive.
  exit(0);
}

void CMainDlg::StartFrameTicks() {
  // The guard keeps the window from being registered with the timeline twice; StopFrameTicks may
  // run when it is not registered.
  if (ticking_)
    return;
  ticking_ = true;
  RegisterTimelineHandler(this);
}

void CMainDlg::StopFrameTicks() {
  ticking_ = false;
  UnregisterTimelineHandler(this);
}

void CMainDlg::OnNextFrame() {
  // The model answers whether this frame is a task step, so the task manager ticks at the model's
  // pace and not once per frame.
  if (model_.OnNextFrame() && task_mgr_)
    task_mgr_->Tick();
}

void CMainDlg::SetProgress(float value, bool smooth, float lead) {
  model_.SetProgress(value, smooth, lead);
}

void CMainDlg::SetProgressText(const std::u16string& text) {
  model_.SetProgressText(text);
}

void CMainDlg::SetStartButton(const std::u16string& caption,
                              bool enabled,
                              const std::u16string& skin) {
  model_.SetStartButton(skin, enabled);
}

void CMainDlg::SetDelayedProgressText(int ticks, const std::u16string& text) {
  model_.SetDelayedProgressText(ticks, text);
}

void CMainDlg::AnimateProgress(int ticks) {
  model_.AnimateProgress(ticks);
}

void CMainDlg::SetProgressRange(float begin, float end) {
  model_.SetProgressRange(begin, end);
}

void CMainDlg::UpdateDownloadStats(const DownloadStats& stats) {
  model_.UpdateDownloadStats(stats);
}

void CMainDlg::ShowDownloadTips(bool show) {
  model_.ShowDownloadTips(show);
}

void CMainDlg::OnBtnDownloadTip() {
  model_.ToggleDownloadInfo();
}

void CMainDlg::ConfirmCancelDownload() {
  // An empty prompt stops the task without asking; Cancel in the box leaves the task, the ticks
  // and the tips as they were.
  const std::u16string prompt = task_mgr_->GetCancelPrompt();
  if (!prompt.empty()) {
    const std::u16string text =
        MainWindowModel::FormatCancelPrompt(prompt, model_.stats().rest_time);
    if (platform::MessageBoxW(static_cast<HWND>(this), text, u"提示",
                              platform::MB_OKCANCEL) != platform::IDOK)
      return;
  }
  task_mgr_->Stop();
  StopFrameTicks();
  ShowDownloadTips(false);
}

void CMainDlg::ReportFailure(int code, const std::u16string& text) {
  reporter::ReportOpEvent("new_launcher", "new_launcher_failed",
                          base::StringPrintf("%d", code));
  platform::MessageBoxW(static_cast<HWND>(this), text, u"提示",
                        platform::MB_OK);
}

void CMainDlg::OnClose() {
  if (platform::MessageBoxW(static_cast<HWND>(this),
                            u"确定要关闭客户端并退出吗？", u"提示",
                            platform::MB_OKCANCEL) == platform::IDOK) {
    // Only OK destroys the window; OnDestroy then runs and lowers the window count.
    DestroyWindow();
  }
}

void CMainDlg::OnBtnMin() {
  SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CMainDlg::OnDestroy() {
  // The ticks and the task manager end before the host's own destruction, so neither calls into
  // the window while it is being torn down.
  StopFrameTicks();
  task_mgr_.reset();
  SHostWnd::OnDestroy();
  if (counted_) {
    counted_ = false;
    if (--g_window_count == 0) {
      // The UI loop of main ends, and any modal loop inside it.
      PostQuitMessage();
    }
  }
}

void CMainDlg::OnFinalMessage(HWND hwnd) {
  SHostWnd::OnFinalMessage(hwnd);
  // The window was created on the heap, so nothing may touch this object after the delete.
  delete this;
}

void CMainDlg::OnOpenNotice() {
  // A second request while the notice dialog is open closes it.
  if (SNativeWnd* open = notice_.get()) {
    // The reference is cleared before the close, because the close destroys the dialog; its later
    // UM_NOTICE_CLOSED then finds nothing left to clear.
    notice_ = nullptr;
    open->SendMessage(WM_CLOSE, 0, 0);
    return;
  }
  // A dialog whose window cannot be created comes back null and leaves no reference.
  if (CNoticeOverviewDlg* dialog = ShowNoticeDialog(this))
    notice_ = dialog->GetWeakPtr();
}

void CMainDlg::OnNoticeClosed() {
  notice_ = nullptr;
}

void CMainDlg::OnBtnAgeTip() {
  // The dialog lives on the stack; RunDialogOver returns only after its modal run ends or its
  // window is gone.
  CAgeTipDlg dialog;
  RunDialogOver(&dialog, this);
}

void CMainDlg::OnBtnFamous() {
  CFamousPersonDlg dialog;
  RunDialogOver(&dialog, this);
}

bool CMainDlg::OnLinkButtonUp(EventArgs* event) {
  if (!event->nameFrom.empty()) {
    const ButtonLinkTable& table = GetButtonLinkTable();
    // The table's keys are UTF-16, so the control's UTF-8 name is converted before the lookup; a
    // name missing from the table opens nothing.
    auto it = table.find(base::UTF8ToUTF16(event->nameFrom));
    if (it != table.end())
      platform::ShellExecuteOpenUrl(base::UTF16ToUTF8(it->second));
  }
  return true;
}

bool CMainDlg::OnContactHover(EventArgs* event) {
  // Both tip images must exist; otherwise the hover changes nothing.
  if (event->nameFrom.empty() || !FindChildByName("img_weibo_tip") ||
      !FindChildByName("img_weixin_tip")) {
    return true;
  }
  // Exactly one tip shows at a time: hovering btn_weibo shows the Weibo tip, and btn_weixin, or
  // any other name, shows the WeChat tip.
  const bool weibo = event->nameFrom == "btn_weibo";
  SetShow("img_weibo_tip", weibo);
  SetShow("img_weixin_tip", !weibo);
  return true;
}

void CMainDlg::OnScaleChanged(int scale, const CRect& rect) {
  if (destroying_)
    return;
  // The window keeps its design size of 1280 by 768 at the given scale.
  ResizeForScale(this, scale, rect.left, rect.top, 1280, 768);
  // Above 100 percent the notice strip loads the high-resolution page, so a scale of 150 selects
  // "/client/2020/hd/v1.html" and a scale of 100 selects "/client/2020/v1.html".
  if (SWindow* notice = FindChildByName("webview_notice"))
    notice->SetAttribute("url", NoticeUrl(scale > 100), false);
}

void CMainDlg::SetShow(const char* name, bool show) {
  if (SWindow* wnd = FindChildByName(name))
    wnd->SetAttribute("show", show ? "1" : "0", false);
}

void CMainDlg::SetText(const char* name, const std::u16string& text) {
  if (SWindow* wnd = FindChildByName(name))
    wnd->SetWindowText(text);
}

void CMainDlg::OnBarPercent(int percent) {
  if (auto* bar = FindChildByName2<SProgress>("prog_bar"))
    bar->SetValue(percent);
}

void CMainDlg::OnTaskbarPercent(int percent) {
  // A negative percent removes the task bar progress entirely.
  if (percent < 0) {
    taskbar_.reset();
    return;
  }
  // If creation fails, nothing is shown and the next call tries again.
  if (!taskbar_)
    taskbar_ = TaskbarProgress::Create();
  if (taskbar_)
    taskbar_->SetValue(percent);
}

void CMainDlg::OnProgressText(const std::u16string& text) {
  if (SWindow* line = FindChildByName("prog_text"))
    SetStatusLineText(line, text);
}

void CMainDlg::OnStartButton(const std::u16string& skin, bool enabled) {
  SWindow* button = FindChildByName("btn_start");
  if (!button)
    return;
  button->SetAttribute("skin", base::UTF16ToUTF8(skin), false);
  button->EnableWindow(enabled, true);
}

void CMainDlg::OnDownloadTips(bool shown) {
  // The detail panel is shown and hidden together with the buttons, while OnDownloadInfo switches
  // only the panel.
  SetShow("tip_download_full_bag_btns", shown);
  SetShow("tip_download_full_bag_info", shown);
}

void CMainDlg::OnDownloadInfo(bool shown) {
  SetShow("tip_download_full_bag_info", shown);
}

void CMainDlg::OnDetailTexts(const DownloadDetailTexts& texts) {
  SetText("start_dfb_left_time", texts.left_time);
  SetText("start_dfb_progress", texts.progress);
  SetText("start_dfb_speed", texts.speed);
  SetText("start_dfb_version", texts.version);
}
