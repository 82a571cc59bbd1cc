// CMainDlg: the launcher's main window. It shows the start button, the
// progress bar with its status line, the download-detail panel, the link
// and contact buttons and the notice strip; it owns the task manager and is
// the tasks' FetraProcessDelegate. The bar, tick and text logic lives in
// MainWindowModel; this class is its view and wires it to the toolkit.
//
// Created on the heap by RunMainUI; deletes itself after its window's
// final message. UI thread only.

#ifndef LAUNCHER_UI_MAIN_DLG_H_
#define LAUNCHER_UI_MAIN_DLG_H_

#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/main_window_model.h"
#include "soui/dpi.h"
#include "soui/host_wnd.h"
#include "soui/timeline.h"

class TaskMgr;
class TaskbarProgress;

// UM_OPEN_NOTICE and UM_NOTICE_CLOSED, both with parameters 0.
inline constexpr SOUI::UINT UM_OPEN_NOTICE = 111025;
inline constexpr SOUI::UINT UM_NOTICE_CLOSED = 111026;

// The main windows initialised and not yet destroyed.
int GetMainWindowCount();

class CMainDlg : public SOUI::SHostWnd,
                 public SOUI::SDpiHandler<CMainDlg>,
                 public FetraProcessDelegate,
                 public SOUI::ITimelineHandler,
                 private MainWindowModel::Observer {
 public:
  CMainDlg();
  ~CMainDlg() override;

  // The model, for observers of what the window shows.
  MainWindowModel& model() { return model_; }

  // SOUI::SHostWnd:
  bool ProcessWindowMessage(SOUI::HWND hwnd,
                            SOUI::UINT msg,
                            SOUI::WPARAM wp,
                            SOUI::LPARAM lp,
                            SOUI::LRESULT& result) override;
  bool OnEvent(SOUI::EventArgs* event) override;
  void OnFinalMessage(SOUI::HWND hwnd) override;

  // SOUI::ITimelineHandler:
  void OnNextFrame() override;

  // FetraProcessDelegate:
  void ConfirmCancelDownload() override;
  void RefreshGameState() override;
  void SetProgress(float value, bool smooth, float lead) override;
  void SetProgressText(const std::u16string& text) override;
  void SetStartButton(const std::u16string& caption,
                      bool enabled,
                      const std::u16string& skin) override;
  void SetDelayedProgressText(int ticks, const std::u16string& text) override;
  void AnimateProgress(int ticks) override;
  void SetProgressRange(float begin, float end) override;
  void UpdateDownloadStats(const DownloadStats& stats) override;
  void ReportFailure(int code, const std::u16string& text) override;
  void ShowDownloadTips(bool show) override;

 protected:
  // SOUI::SDpiHandler:
  void OnScaleChanged(int scale, const SOUI::CRect& rect) override;

 private:
  SOUI::LRESULT OnInitDialog();
  void InitView();
  void OnBtnStart();
  void StartTask();
  [[noreturn]] void StartGame();
  void StartFrameTicks();
  void StopFrameTicks();
  void OnClose();
  void OnDestroy();
  void OnOpenNotice();
  void OnNoticeClosed();
  void OnBtnMin();
  void OnBtnDownloadTip();
  void OnBtnAgeTip();
  void OnBtnFamous();
  bool OnLinkButtonUp(SOUI::EventArgs* event);
  bool OnContactHover(SOUI::EventArgs* event);
  void SetShow(const char* name, bool show);
  void SetText(const char* name, const std::u16string& text);

  // MainWindowModel::Observer:
  void OnBarPercent(int percent) override;
  void OnTaskbarPercent(int percent) override;
  void OnProgressText(const std::u16string& text) override;
  void OnStartButton(const std::u16string& skin, bool enabled) override;
  void OnDownloadTips(bool shown) override;
  void OnDownloadInfo(bool shown) override;
  void OnDetailTexts(const DownloadDetailTexts& texts) override;

  std::unique_ptr<TaskMgr> task_mgr_;
  std::unique_ptr<TaskbarProgress> taskbar_;
  MainWindowModel model_;
  bool ticking_ = false;
  bool counted_ = false;
  // The open notice dialog (a CNoticeOverviewDlg); the dialog lives with
  // its own window.
  base::WeakPtr<SOUI::SNativeWnd> notice_;
};

#endif  // LAUNCHER_UI_MAIN_DLG_H_
