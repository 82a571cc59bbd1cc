#include "launcher/ui/launcher_dialogs.h"

#include "components/webview/client/open_mb_web_view.h"
#include "launcher/ui/dialog_pages.h"
#include "platform/code_page.h"
#include "platform/key_codes.h"
#include "soui/app.h"
#include "soui/event.h"
#include "soui/modal_loop.h"
#include "soui/window.h"

namespace {

// The private messages of the launcher's windows.
constexpr SOUI::UINT kUmNoticeClosed = 111026;

// Set by the first notice dialog of the process.
bool g_code_page_advice_used = false;

// Escape closes `dialog` as a close request of the window system does.
bool CloseOnEscape(SOUI::SHostWnd* dialog, unsigned windows_key) {
  if (windows_key != platform::kKeyCodeEscape)
    return false;
  // Posted: the key's handling still runs in the window.
  dialog->PostMessage(SOUI::WM_CLOSE, 0, 0);
  return true;
}

void PostNoticeClosed() {
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  if (SOUI::HWND main = app ? app->GetMainWnd() : nullptr)
    main->PostMessage(kUmNoticeClosed, 0, 0);
}

}  // namespace

// CAgeTipDlg --------------------------------------------------------------

CAgeTipDlg::CAgeTipDlg() : SOUI::SHostDialog("LAYOUT:XML_AGE_TIPWND") {}

CAgeTipDlg::~CAgeTipDlg() = default;

bool CAgeTipDlg::ProcessWindowMessage(SOUI::HWND hwnd,
                                      SOUI::UINT msg,
                                      SOUI::WPARAM wp,
                                      SOUI::LPARAM lp,
                                      SOUI::LRESULT& result) {
  if (msg == SOUI::WM_INITDIALOG) {
    HandleDpiInit();
    // The host window's map sees the message too.
    return false;
  }
  return ProcessDpiMessage(msg, wp, lp, result);
}

SOUI::LRESULT CAgeTipDlg::DefWindowProc(SOUI::UINT msg,
                                        SOUI::WPARAM wp,
                                        SOUI::LPARAM lp) {
  // A close request goes to the host window's handling, which destroys
  // the window; the destruction ends the modal run. The dialog's own
  // handling is skipped on purpose: it would end the run as a cancel.
  if (msg == SOUI::WM_CLOSE) {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): skips the cancel.
    return SOUI::SHostWnd::DefWindowProc(msg, wp, lp);
  }
  return SOUI::SHostDialog::DefWindowProc(msg, wp, lp);
}

bool CAgeTipDlg::OnEvent(SOUI::EventArgs* event) {
  if (event->GetID() == SOUI::EVT_CMD && event->nameFrom == "btn_close") {
    EndDialog(1);
    return true;
  }
  return SOUI::SHostDialog::OnEvent(event);
}

bool CAgeTipDlg::OnHostKeyDown(unsigned windows_key) {
  return CloseOnEscape(this, windows_key);
}

void CAgeTipDlg::OnScaleChanged(int scale, const SOUI::CRect& rect) {
  SOUI::ResizeForScale(this, scale, rect.left, rect.top, kDesignWidth,
                       kDesignHeight);
}

// CFamousPersonDlg --------------------------------------------------------

CFamousPersonDlg::CFamousPersonDlg()
    : SOUI::SHostDialog("LAYOUT:XML_FAMOUS_PERSON_WWND") {}

CFamousPersonDlg::~CFamousPersonDlg() = default;

bool CFamousPersonDlg::ProcessWindowMessage(SOUI::HWND hwnd,
                                            SOUI::UINT msg,
                                            SOUI::WPARAM wp,
                                            SOUI::LPARAM lp,
                                            SOUI::LRESULT& result) {
  switch (msg) {
    case SOUI::WM_CLOSE:
      closed_ = true;
      EndDialog(1);
      EndWaitForPage();
      result = 0;
      return true;
    case SOUI::WM_INITDIALOG:
      result = OnInitDialog();
      return true;
    case kUmPagePainted:
      page_painted_ = true;
      EndWaitForPage();
      result = 0;
      return true;
    case SOUI::WM_DESTROY:
      EndWaitForPage();
      return ProcessDpiMessage(msg, wp, lp, result);
    default:
      return ProcessDpiMessage(msg, wp, lp, result);
  }
}

SOUI::LRESULT CFamousPersonDlg::OnInitDialog() {
  HandleDpiInit();
  return 0;
}

bool CFamousPersonDlg::OnHostKeyDown(unsigned windows_key) {
  return CloseOnEscape(this, windows_key);
}

void CFamousPersonDlg::WaitForPage() {
  if (page_painted_ || closed_ || !IsWindow())
    return;
  SOUI::RunModalLoop(
      [this](std::function<void()> quit) { quit_wait_ = std::move(quit); });
  quit_wait_ = nullptr;
}

void CFamousPersonDlg::EndWaitForPage() {
  if (quit_wait_)
    quit_wait_();
}

void CFamousPersonDlg::OnScaleChanged(int scale, const SOUI::CRect& rect) {
  SOUI::ResizeForScale(this, scale, rect.left, rect.top, kDesignWidth,
                       kDesignHeight);
}

// CNoticeOverviewDlg ------------------------------------------------------

CNoticeOverviewDlg::CNoticeOverviewDlg()
    : SOUI::SHostDialog("LAYOUT:XML_NOTICE_WWND") {}

CNoticeOverviewDlg::~CNoticeOverviewDlg() = default;

bool CNoticeOverviewDlg::ProcessWindowMessage(SOUI::HWND hwnd,
                                              SOUI::UINT msg,
                                              SOUI::WPARAM wp,
                                              SOUI::LPARAM lp,
                                              SOUI::LRESULT& result) {
  switch (msg) {
    case SOUI::WM_CLOSE:
      OnClose();
      result = 0;
      return true;
    case SOUI::WM_INITDIALOG:
      result = OnInitDialog();
      return true;
    case kUmPagePainted:
      // The board shows with its page, never as an empty box.
      if (!IsWindowVisible())
        ShowWindow(SOUI::SW_SHOWNORMAL);
      result = 0;
      return true;
    case SOUI::WM_DESTROY:
      OnDestroy();
      result = 0;
      return true;
    default:
      return ProcessDpiMessage(msg, wp, lp, result);
  }
}

SOUI::LRESULT CNoticeOverviewDlg::OnInitDialog() {
  HandleDpiInit();
  if (g_code_page_advice_used)
    return 0;
  // Used up by the first notice dialog, whatever follows.
  g_code_page_advice_used = true;
  if (platform::GetACP() != 65001)
    return 0;
  SOUI::SWindow* view = FindChildByName("webview_notice");
  if (!view)
    return 0;
  // Not part of loading the layout: the view loads the page at once.
  view->SetAttribute("url", CodePageAdvicePageUrl(), false);
  return 0;
}

void CNoticeOverviewDlg::OnClose() {
  // The window goes with its view and the view's web process; its
  // destruction tells the main window.
  DestroyWindow();
}

void CNoticeOverviewDlg::OnDestroy() {
  // The overview is modeless: its destruction takes the host window's
  // handling only, with no modal run to end.
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): no modal run to end.
  SOUI::SHostWnd::DefWindowProc(SOUI::WM_DESTROY, 0, 0);
  PostNoticeClosed();
}

void CNoticeOverviewDlg::OnFinalMessage(SOUI::HWND hwnd) {
  SOUI::SHostDialog::OnFinalMessage(hwnd);
  delete this;
}

void CNoticeOverviewDlg::OnScaleChanged(int scale, const SOUI::CRect& rect) {
  SOUI::ResizeForScale(this, scale, rect.left, rect.top, kDesignWidth,
                       kDesignHeight);
}

int RunDialogOver(SOUI::SHostDialog* dialog, SOUI::HWND owner) {
  if (!dialog->Create(owner))
    return -1;
  dialog->SendMessage(SOUI::WM_INITDIALOG, 0, 0);
  dialog->CenterWindow(owner);
  return dialog->DoModal(owner);
}

int RunDialogOver(CFamousPersonDlg* dialog, SOUI::HWND owner) {
  if (!dialog->Create(owner))
    return -1;
  dialog->SendMessage(SOUI::WM_INITDIALOG, 0, 0);
  dialog->CenterWindow(owner);
  // The owner is held while the page loads unseen, as the modal run will
  // hold it; the run itself shows the window.
  base::WeakPtr<SOUI::SNativeWnd> owner_alive =
      owner ? owner->GetWeakPtr() : base::WeakPtr<SOUI::SNativeWnd>();
  if (owner)
    owner->EnableWindow(false);
  dialog->WaitForPage();
  SOUI::SNativeWnd* alive = owner_alive.get();
  if (alive)
    alive->EnableWindow(true);
  if (!dialog->IsWindow() || (owner && !alive)) {
    // The main window went, with its owned dialog, while the page loaded:
    // the dialog ends with it instead of coming back ownerless.
    if (dialog->IsWindow())
      dialog->DestroyWindow();
    return SOUI::IDCANCEL_RESULT;
  }
  return dialog->DoModal(alive ? owner : nullptr);
}

CNoticeOverviewDlg* ShowNoticeDialog(SOUI::HWND owner) {
  auto* dialog = new CNoticeOverviewDlg();
  if (!dialog->Create(owner)) {
    delete dialog;
    return nullptr;
  }
  dialog->SendMessage(SOUI::WM_INITDIALOG, 0, 0);
  dialog->CenterWindow(owner);
  // Shown by its page's first paint (kUmPagePainted).
  return dialog;
}
