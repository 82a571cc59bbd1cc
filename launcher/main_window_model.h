// The main window's logic apart from its view: the bar arithmetic, the
// frame ticks with the bar animation and the delayed status text, the
// download-detail panel and its texts, and the start button's state per
// install state. It knows no toolkit: the window (or a test) is its view
// and learns of every change through MainWindowModel::Observer.
//
// UI thread only.

#ifndef LAUNCHER_MAIN_WINDOW_MODEL_H_
#define LAUNCHER_MAIN_WINDOW_MODEL_H_

#include <string>
#include <vector>

#include "base/threading/thread_checker.h"
#include "launcher/task_codes.h"

// The four texts of the download-detail panel.
struct DownloadDetailTexts {
  std::u16string left_time;  // start_dfb_left_time
  std::u16string progress;   // start_dfb_progress
  std::u16string speed;      // start_dfb_speed
  std::u16string version;    // start_dfb_version
};

// What the start button shows for an install state.
struct StartButtonState {
  std::u16string caption;
  bool enabled = false;
  std::u16string skin;
};

class MainWindowModel {
 public:
  // Told of every change the view must show. Every method has an empty
  // default.
  class Observer {
   public:
    // prog_bar's value, 0..100.
    virtual void OnBarPercent(int percent) {}
    // The taskbar progress: 0..99 shown, -1 none.
    virtual void OnTaskbarPercent(int percent) {}
    // prog_text.
    virtual void OnProgressText(const std::u16string& text) {}
    // btn_start's skin and whether it can be pressed.
    virtual void OnStartButton(const std::u16string& skin, bool enabled) {}
    // The detail panel's button row and its information panel together.
    virtual void OnDownloadTips(bool shown) {}
    // The information panel alone (btn_download_tip).
    virtual void OnDownloadInfo(bool shown) {}
    // The detail panel's texts (only while the panel is refreshed).
    virtual void OnDetailTexts(const DownloadDetailTexts& texts) {}

   protected:
    virtual ~Observer() = default;
  };

  MainWindowModel();
  MainWindowModel(const MainWindowModel&) = delete;
  MainWindowModel& operator=(const MainWindowModel&) = delete;
  ~MainWindowModel();

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  // The start button of install state `state` (1 or 2), or none.
  static bool StartButtonForState(int state, StartButtonState* button);
  // The detail panel's texts for `stats`.
  static DownloadDetailTexts FormatDetailTexts(const DownloadStats& stats);
  // The cancel question: `prompt` with its "%d" replaced by the whole
  // minutes of `rest_time`.
  static std::u16string FormatCancelPrompt(const std::u16string& prompt,
                                           float rest_time);

  // FetraProcessDelegate's view operations.
  void SetProgress(float value, bool smooth, float lead);
  void SetProgressText(const std::u16string& text);
  void SetStartButton(const std::u16string& skin, bool enabled);
  void SetDelayedProgressText(int ticks, const std::u16string& text);
  void AnimateProgress(int ticks);
  void SetProgressRange(float begin, float end);
  void UpdateDownloadStats(const DownloadStats& stats);
  void ShowDownloadTips(bool show);
  // btn_download_tip: toggles the information panel only.
  void ToggleDownloadInfo();

  // One frame of the 10 ms frame timer; true when it was a tick (every
  // sixth frame), after which the caller ticks the task manager.
  bool OnNextFrame();

  // The bar's position as a fraction of the current range.
  void SetBarValue(float x);
  // Empties the bar, stops its animation and clears the taskbar progress:
  // the window waits at its start button with nothing under way.
  void ClearBar();

  float bar_value() const { return bar_value_; }
  float bar_target() const { return bar_target_; }
  int bar_percent() const { return bar_percent_; }
  bool tips_shown() const { return tips_shown_; }
  bool animating() const { return animating_; }
  bool delayed_pending() const { return delayed_pending_; }
  const DownloadStats& stats() const { return stats_; }

 private:
  THREAD_CHECKER(thread_checker_);
  std::vector<Observer*> observers_;

  bool animating_ = false;
  float bar_value_ = 0;
  float bar_target_ = 0;
  int anim_ticks_ = 0;
  int delay_ticks_ = 0;
  bool delayed_pending_ = false;
  int frame_count_ = 0;
  float range_begin_ = 0;
  float range_end_ = 0;
  std::u16string delayed_text_;
  float bar_lead_ = 0;
  bool tips_shown_ = false;
  DownloadStats stats_;
  // What the bar last showed, 0 until the first shown value.
  int bar_percent_ = 0;
  bool taskbar_shown_ = false;
};

#endif  // LAUNCHER_MAIN_WINDOW_MODEL_H_
