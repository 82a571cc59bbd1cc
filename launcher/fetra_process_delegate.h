// How the download tasks and the unzip worker host reach the main window.
// Every operation runs on the UI thread and does nothing by default.

#ifndef LAUNCHER_FETRA_PROCESS_DELEGATE_H_
#define LAUNCHER_FETRA_PROCESS_DELEGATE_H_

#include <string>

#include "launcher/task_codes.h"

class FetraProcessDelegate {
 public:
  virtual ~FetraProcessDelegate() = default;

  // Never called.
  virtual void Reserved1() {}
  // Asks whether to cancel the running download; stops the task manager
  // when the user agrees or the task has no question.
  virtual void ConfirmCancelDownload() {}
  // Never called.
  virtual void Reserved2() {}
  // Re-evaluates the install state and sets the start button to match.
  virtual void RefreshGameState() {}
  // `value`: the bar's new target as a fraction of the current range;
  // `smooth`: move towards it in steps; `lead`: how far beyond it the bar
  // may creep on its own.
  virtual void SetProgress(float value, bool smooth, float lead) {}
  // The status line under the bar.
  virtual void SetProgressText(const std::u16string& text) {}
  // The start button's skin and whether it can be pressed; `caption` is the
  // caption of the new state (the skin carries the one shown).
  virtual void SetStartButton(const std::u16string& caption,
                              bool enabled,
                              const std::u16string& skin) {}
  // Shows `text` after `ticks` main-window ticks; 0 or less cancels a
  // pending text.
  virtual void SetDelayedProgressText(int ticks, const std::u16string& text) {}
  // Runs the bar's creep animation for a period that grows with `ticks`.
  virtual void AnimateProgress(int ticks) {}
  // The part of the bar that SetProgress fills.
  virtual void SetProgressRange(float begin, float end) {}
  // The latest download figures; the receiver keeps a copy.
  virtual void UpdateDownloadStats(const DownloadStats& stats) {}
  // A LauncherFailure with its text for the user.
  virtual void ReportFailure(int code, const std::u16string& text) {}
  // Shows or hides the download-information area.
  virtual void ShowDownloadTips(bool show) {}
};

#endif  // LAUNCHER_FETRA_PROCESS_DELEGATE_H_
