#ifndef LAUNCHER_UI_LAUNCHER_DIALOGS_H_
#define LAUNCHER_UI_LAUNCHER_DIALOGS_H_

#include <functional>

#include "soui/dpi.h"
#include "soui/host_wnd.h"

// The launcher's three small dialogs, opened by the main window. Each
// follows the launcher's DPI rules at its own design size. UI thread only.

// The age-rating notice: a picture with a close button; modal. A close
// request of the window system (Alt+F4) or Escape destroys the window,
// which ends the modal run.
class CAgeTipDlg : public SOUI::SHostDialog,
                   public SOUI::SDpiHandler<CAgeTipDlg> {
 public:
  static constexpr int kDesignWidth = 798;
  static constexpr int kDesignHeight = 591;

  CAgeTipDlg();
  ~CAgeTipDlg() override;

  bool ProcessWindowMessage(SOUI::HWND hwnd,
                            SOUI::UINT msg,
                            SOUI::WPARAM wp,
                            SOUI::LPARAM lp,
                            SOUI::LRESULT& result) override;
  SOUI::LRESULT DefWindowProc(SOUI::UINT msg,
                              SOUI::WPARAM wp,
                              SOUI::LPARAM lp) override;
  bool OnEvent(SOUI::EventArgs* event) override;
  bool OnHostKeyDown(unsigned windows_key) override;

 protected:
  void OnScaleChanged(int scale, const SOUI::CRect& rect) override;
};

// The game's famous players, a web page; modal. The page's "CloseWnd" ends
// it, and so do Escape, a close request of the window system and a page that
// does not load (the web view's bound: no page painted within 15 s of the
// request, or a navigation that does not commit within 15 s). The window
// shows once its page has painted (RunDialogOver below).
class CFamousPersonDlg : public SOUI::SHostDialog,
                         public SOUI::SDpiHandler<CFamousPersonDlg> {
 public:
  static constexpr int kDesignWidth = 1125;
  static constexpr int kDesignHeight = 670;

  CFamousPersonDlg();
  ~CFamousPersonDlg() override;

  bool ProcessWindowMessage(SOUI::HWND hwnd,
                            SOUI::UINT msg,
                            SOUI::WPARAM wp,
                            SOUI::LPARAM lp,
                            SOUI::LRESULT& result) override;
  bool OnHostKeyDown(unsigned windows_key) override;

  // Runs a nested loop until the page has painted or the dialog has ended
  // or lost its window; at once when one of these already happened.
  void WaitForPage();

 protected:
  void OnScaleChanged(int scale, const SOUI::CRect& rect) override;

 private:
  SOUI::LRESULT OnInitDialog();
  void EndWaitForPage();

  bool page_painted_ = false;
  bool closed_ = false;
  // Ends the loop of WaitForPage while it runs.
  std::function<void()> quit_wait_;
};

// The notice board, a web page; modeless. Its window shows once its page
// has painted; a page that does not load closes it unseen. Closing destroys
// its window,
// which tells the application's main window (UM_NOTICE_CLOSED); the main
// window holds only a weak reference to it. The first notice
// dialog of a process on a system whose ANSI code page is UTF-8 shows the
// code-page advice page instead. Created on the heap; deletes itself after
// its window's final message.
class CNoticeOverviewDlg : public SOUI::SHostDialog,
                           public SOUI::SDpiHandler<CNoticeOverviewDlg> {
 public:
  static constexpr int kDesignWidth = 940;
  static constexpr int kDesignHeight = 580;

  CNoticeOverviewDlg();
  ~CNoticeOverviewDlg() override;

  bool ProcessWindowMessage(SOUI::HWND hwnd,
                            SOUI::UINT msg,
                            SOUI::WPARAM wp,
                            SOUI::LPARAM lp,
                            SOUI::LRESULT& result) override;
  void OnFinalMessage(SOUI::HWND hwnd) override;

 protected:
  void OnScaleChanged(int scale, const SOUI::CRect& rect) override;

 private:
  SOUI::LRESULT OnInitDialog();
  void OnClose();
  void OnDestroy();
};

// Opens `dialog` over the main window `owner`: its window is created with
// `owner` as owner (size and place from its layout), initialised
// (WM_INITDIALOG), centred over `owner` and run modally; `owner` is
// disabled meanwhile. Answers the result of the modal run.
int RunDialogOver(SOUI::SHostDialog* dialog, SOUI::HWND owner);

// The famous players' dialog the same way, except that its window shows
// only once its page has painted: until then `owner` is disabled and the
// dialog unseen, and a page that fails first ends the dialog unseen, as
// does the end of `owner` (the player closing the main window, a request to
// end the program).
int RunDialogOver(CFamousPersonDlg* dialog, SOUI::HWND owner);

// Creates a notice dialog on the heap and places it over `owner` the same
// way, modelessly, to show once its page has painted; null when its window
// cannot be created. The dialog lives with its window.
CNoticeOverviewDlg* ShowNoticeDialog(SOUI::HWND owner);

#endif  // LAUNCHER_UI_LAUNCHER_DIALOGS_H_
