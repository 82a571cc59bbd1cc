/*
 * Hosts the install dialog window. Window messages and control events go either to its own
 * handlers or to the MainDlgLogic member. It also implements the view interface that the logic
 * uses to read and change controls by name. Each control lookup tolerates a missing control by
 * doing nothing or returning empty or false. Showing or hiding any footer panel re-runs
 * PlaceFooter, which moves the footer up by the summed heights of the visible panels. The object
 * deletes itself when its window receives its final message.
 */
#include "installer/setup/ui/main_dlg.h"

#include "base/strings/utf_string_conversions.h"
#include "installer/setup/agreement_page.h"
#include "installer/setup/ui/eula_html_dialog.h"
#include "platform/folder_picker.h"
#include "platform/message_box.h"
#include "reporter/usage_reporter.h"
#include "soui/check_box.h"
#include "soui/edit.h"
#include "soui/modal_loop.h"
#include "soui/window.h"

namespace installer {

namespace {

// The design size of the dialog.
constexpr int kDesignWidth = 739;
// The unscaled size that ResizeForScale receives on each DPI change.
constexpr int kDesignHeight = 494;
// The face inside the shadow frame, and the footer's panels.
constexpr int kFaceHeight = kDesignHeight - 8;
// PlaceFooter sums these heights for each visible panel; with eula_view and custom_view shown, the
// footer's top is 486 - (43 + 89) = 354.
constexpr int kEulaViewHeight = 43;
constexpr int kCustomViewHeight = 89;
constexpr int kInstallViewHeight = 80;

}  // namespace

CMainDlg::CMainDlg()
    : SOUI::SHostWnd("LAYOUT:XML_MAINWND"),
      logic_(this, [](const std::string& msg, const std::string& detail) {
        reporter::ReportOpEvent("setup", msg, detail);
      }) {}

CMainDlg::~CMainDlg() = default;

bool CMainDlg::ProcessWindowMessage(SOUI::HWND hwnd,
                                    SOUI::UINT msg,
                                    SOUI::WPARAM wp,
                                    SOUI::LPARAM lp,
                                    SOUI::LRESULT& result) {
  switch (msg) {
    case SOUI::WM_CREATE:
      return false;  // the toolkit's
    case SOUI::WM_INITDIALOG:
      // RunMainUI sends WM_INITDIALOG once, right after Create; it is handled here and reported as
      // consumed.
      OnInitDialog();
      result = 0;
      return true;
    case SOUI::WM_CLOSE:
      OnClose();
      result = 0;
      return true;
    case SOUI::WM_DESTROY:
      // The host's own handling runs too; then the UI loop ends.
      SOUI::PostQuitMessage();
      return false;
    default:
      // Other messages are offered to the DPI handler, and its result is returned as is.
      return ProcessDpiMessage(msg, wp, lp, result);
  }
}

bool CMainDlg::OnEvent(SOUI::EventArgs* event) {
  const std::string& name = event->nameFrom;
  if (event->GetID() == SOUI::EVT_RE_NOTIFY) {
    auto* notify = static_cast<SOUI::EventRENotify*>(event);
    // Only changes made while the path edit has focus reach the logic; a change made while it is
    // unfocused, such as one from SetPathText with the focus elsewhere, is ignored.
    if (name == "path_edit" && notify->iNotify == SOUI::EN_CHANGE &&
        event->sender && event->sender->IsFocused()) {
      logic_.OnPathChanged();
      return true;
    }
    return false;
  }
  // Apart from the path notification, only command events are handled; returning false leaves
  // other events to the toolkit.
  if (event->GetID() != SOUI::EVT_CMD)
    return false;
  if (name == "btn_close") {
    OnClose();
  } else if (name == "btn_min") {
    // Minimizing goes through WM_SYSCOMMAND, so the system's own minimize handling runs.
    SendMessage(SOUI::WM_SYSCOMMAND, SOUI::SC_MINIMIZE, 0);
  } else if (name == "btn_install") {
    logic_.OnInstall();
  } else if (name == "btn_setpath") {
    OnSetPath();
  } else if (name == "btn_start") {
    logic_.StartLauncher();
  } else {
    return false;
  }
  return true;
}

void CMainDlg::OnFinalMessage(SOUI::HWND hwnd) {
  // The dialog was allocated with new in RunMainUI, and this is its window's last message, so
  // nothing may use the object afterwards.
  delete this;
}

bool CMainDlg::IsFollowDpi() {
  return SOUI::GetDpiFollowFlag();
}

void CMainDlg::OnScaleChanged(int scale, const SOUI::CRect& rect) {
  // Rescales the window from the design size, keeping the position given by rect.
  SOUI::ResizeForScale(this, scale, rect.left, rect.top, kDesignWidth,
                       kDesignHeight);
}

void CMainDlg::OnInitDialog() {
  SOUI::UpdateDpiFollowFlag(this);
  HandleDpiInit();
  // The custom-install box and the agreement link are subscribed directly rather than through
  // OnEvent's name switch; absent controls are skipped.
  if (SOUI::SWindow* box = FindChildByName("cb_custom_install")) {
    box->SubscribeEvent(SOUI::EVT_CMD, [this](SOUI::EventArgs*) {
      OnCustomInstall();
      return true;
    });
  }
  if (SOUI::SWindow* link = FindChildByName("eula_btn")) {
    link->SubscribeEvent(SOUI::EVT_CMD, [this](SOUI::EventArgs*) {
      OnAgreement();
      return true;
    });
  }
  // The logic is initialised last, after the subscriptions exist.
  logic_.Init();
}

void CMainDlg::OnClose() {
  // Only OK destroys the window; any other answer keeps the dialog open.
  if (platform::MessageBoxW(this, u"确定要关闭并退出吗？", u"提示",
                            platform::MB_OKCANCEL) == platform::IDOK) {
    DestroyWindow();
  }
}

void CMainDlg::OnCustomInstall() {
  auto* box = FindChildByName2<SOUI::SCheckBox>("cb_custom_install");
  if (!FindChildByName("custom_view") || !box)
    return;
  // The custom panel follows the box's new check state.
  ShowPanel("custom_view", box->IsChecked());
}

void CMainDlg::OnAgreement() {
  const std::string address = LocalAgreementAddress();
  // With no local agreement address, no dialog is shown and the logic hears nothing.
  if (address.empty())
    return;
  EulaHTMLDialog dialog(address, OnlineAgreementAddress());
  // The modal result goes to the logic, which decides what the agreement outcome means.
  logic_.OnAgreementOutcome(dialog.ShowModal(this));
}

void CMainDlg::OnSetPath() {
  // The picker's result is handed to the logic unchanged.
  logic_.OnFolderChosen(platform::PickFolder("选择文件夹"));
}

void CMainDlg::SetText(const std::string& control, const std::string& text) {
  if (SOUI::SWindow* wnd = FindChildByName(control))
    wnd->SetWindowText(base::UTF8ToUTF16(text));
}

void CMainDlg::ShowPanel(const std::string& name, bool show) {
  SOUI::SWindow* panel = FindChildByName(name);
  if (!panel)
    return;
  panel->SetVisible(show);
  panel->SetAttribute("display", show ? "1" : "0", false);
  PlaceFooter();
}

void CMainDlg::PlaceFooter() {
  SOUI::SWindow* footer = FindChildByName("footer");
  if (!footer)
    return;
  int height = 0;
  const struct {
    const char* name;
    int height;
  } panels[] = {{"eula_view", kEulaViewHeight},
                {"custom_view", kCustomViewHeight},
                {"install_view", kInstallViewHeight}};
  for (const auto& panel : panels) {
    SOUI::SWindow* wnd = FindChildByName(panel.name);
    if (wnd && wnd->IsVisible())
      height += panel.height;
  }
  // The footer's top is the face height minus the visible panels; the installing view alone gives
  // 486 - 80 = 406.
  footer->SetAttribute("pos", "0," + std::to_string(kFaceHeight - height),
                       false);
}

std::string CMainDlg::GetPathText() {
  auto* edit = FindChildByName2<SOUI::SEdit>("path_edit");
  return edit ? base::UTF16ToUTF8(edit->GetText()) : std::string();
}

void CMainDlg::SetPathText(const std::string& text) {
  if (auto* edit = FindChildByName2<SOUI::SEdit>("path_edit"))
    edit->SetText(base::UTF8ToUTF16(text));
}

void CMainDlg::SetWarningTip(const std::string& text) {
  SetText("warning_tip", text);
}

void CMainDlg::SetFreeSpaceText(const std::string& text) {
  SetText("free_space_text", text);
}

void CMainDlg::SetNeedSpaceText(const std::string& text) {
  SetText("need_space_text", text);
}

bool CMainDlg::IsEulaChecked() {
  auto* box = FindChildByName2<SOUI::SCheckBox>("cb_eula");
  return box && box->IsChecked();
}

void CMainDlg::SetEulaChecked(bool checked) {
  if (auto* box = FindChildByName2<SOUI::SCheckBox>("cb_eula"))
    box->SetCheck(checked);
}

void CMainDlg::ShowInstallingView(bool installing) {
  if (SOUI::SWindow* button = FindChildByName("btn_install"))
    button->SetVisible(!installing);
  SOUI::SWindow* panels[] = {FindChildByName("eula_view"),
                             FindChildByName("custom_view"),
                             FindChildByName("install_view")};
  // installing = true shows only install_view and hides the install button; false shows eula_view
  // and custom_view and brings the button back.
  const bool shown[] = {!installing, !installing, installing};
  for (int i = 0; i < 3; ++i) {
    if (!panels[i])
      continue;
    panels[i]->SetVisible(shown[i]);
    panels[i]->SetAttribute("display", shown[i] ? "1" : "0", false);
  }
  PlaceFooter();
}

void CMainDlg::ShowStartButton() {
  if (SOUI::SWindow* button = FindChildByName("btn_start"))
    button->SetVisible(true);
}

void CMainDlg::ShowMessage(const std::string& text) {
  // The message box has an empty caption and only an OK button.
  platform::MessageBoxA(this, text, "", platform::MB_OK);
}

void CMainDlg::DestroyWindow() {
  // Forwards to the host; the WM_DESTROY branch then posts the quit that ends the UI loop, and
  // OnFinalMessage deletes the dialog.
  SOUI::SHostWnd::DestroyWindow();
}

}  // namespace installer
