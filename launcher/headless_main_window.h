#ifndef LAUNCHER_HEADLESS_MAIN_WINDOW_H_
#define LAUNCHER_HEADLESS_MAIN_WINDOW_H_

#include <memory>
#include <string>

#include "base/timer/timer.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/main_window_model.h"
#include "launcher/task_codes.h"

class TaskMgr;

// The launcher's main window without a window: until the windowed one is
// built it carries the main window's state logic (start button by install
// state, the download and install road driven through the task manager,
// the bar with its creep animation, delayed status texts, failures, the
// game start) and writes what the window would show to standard output.
// Owned by RunMainUI; UI thread only.
class HeadlessMainWindow : public FetraProcessDelegate,
                           public MainWindowModel::Observer {
 public:
  // Ticks run every sixth frame of a 10 ms frame timer.
  static constexpr int kTickMilliseconds = 60;

  HeadlessMainWindow();
  HeadlessMainWindow(const HeadlessMainWindow&) = delete;
  HeadlessMainWindow& operator=(const HeadlessMainWindow&) = delete;
  ~HeadlessMainWindow() override;

  // The main window's initialisation: fetches the update list once, makes
  // the task manager, sets the start button by the install state (in state
  // 3 the game starts and the process ends here) and, with
  // auto_start_download, starts the task.
  void Init();
  // The start button.
  void OnBtnStart();
  // The window goes: ticks stop, the task manager and its task go.
  void Destroy();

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

  // MainWindowModel::Observer:
  void OnBarPercent(int percent) override;
  void OnProgressText(const std::u16string& text) override;
  void OnStartButton(const std::u16string& skin, bool enabled) override;

 private:
  void StartTask();
  [[noreturn]] void StartGame();
  void OnTick();

  std::unique_ptr<TaskMgr> task_mgr_;
  MainWindowModel model_;
  base::RepeatingTimer tick_timer_;
  int shown_percent_ = -1;
  std::u16string button_skin_;
  bool button_enabled_ = false;
};

#endif  // LAUNCHER_HEADLESS_MAIN_WINDOW_H_
