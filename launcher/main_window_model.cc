/*
 * Holds the main window's progress bar, status text, detail panel and start-button logic, and
 * reports every visible change to its observers. SetProgress sets a target and moves the bar at
 * once or by a first step; OnNextFrame moves it on every sixth frame, while it animates, and
 * releases a delayed text. SetBarValue maps a fraction through the current range to a 0..100
 * percent for the bar and the taskbar. Figures from outside are made finite before any arithmetic.
 */
#include "launcher/main_window_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/install_state.h"

namespace {

// approach(from, to, k): a step of k of the way, never past `to`.
float Approach(float from, float to, float k) {
  // Approach(0.2, 0.6, 0.1) = 0.24. When `to` is below `from`, min returns `to` at once.
  return std::min(to, from + (to - from) * k);
}

// Progress figures come from other processes: a value that is not a number
// counts as 0 and infinities as the largest finite floats, so that the
// arithmetic below stays defined.
float Finite(float value) {
  if (std::isnan(value))
    return 0;
  return std::clamp(value, -std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max());
}

// Truncation toward zero into the int range.
int TruncateToInt(double value) {
  if (std::isnan(value))
    return 0;
  value = std::trunc(value);
  // Casting an out-of-range double to int is undefined, so the limits are checked first: 3e9 gives
  // 2147483647. INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int.
  if (value >= 2147483647.0)
    return 2147483647;
  if (value <= -2147483648.0)
    return -2147483647 - 1;
  return static_cast<int>(value);
}

}  // namespace

MainWindowModel::MainWindowModel() = default;

MainWindowModel::~MainWindowModel() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
}

void MainWindowModel::AddObserver(Observer* observer) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A second add of the same observer is ignored, so each observer is told once.
  if (std::find(observers_.begin(), observers_.end(), observer) ==
      observers_.end()) {
    observers_.push_back(observer);
  }
}

void MainWindowModel::RemoveObserver(Observer* observer) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                   observers_.end());
}

// static
bool MainWindowModel::StartButtonForState(int state, StartButtonState* button) {
  // A state other than 1 or 2 gives false and leaves *button unchanged.
  switch (state) {
    case kInstallStateNeedFullPackage:
      *button = {u"下载完整包", true, u"skin_btn_start_install"};
      return true;
    case kInstallStatePatchPending:
      *button = {u"更新", true, u"skin_btn_start_install"};
      return true;
    default:
      return false;
  }
}

// static
DownloadDetailTexts MainWindowModel::FormatDetailTexts(const DownloadStats& s) {
  DownloadDetailTexts texts;
  const float rest = Finite(s.rest_time);
  // All zeros give a fixed placeholder. Above 60 s the time shows whole minutes, so 150 s gives
  // 2分钟; 60 s and below shows seconds.
  if (s.size == 0 && s.bytes == 0 && rest == 0) {
    texts.left_time = u"10分钟";
  } else if (rest > 60) {
    texts.left_time = base::UTF8ToUTF16(
        base::StringPrintf("%d分钟", TruncateToInt(rest / 60)));
  } else {
    texts.left_time =
        base::UTF8ToUTF16(base::StringPrintf("%d秒", TruncateToInt(rest)));
  }
  // Bytes are shown as GiB: 1610612736 bytes gives 1.50G.
  texts.progress = base::UTF8ToUTF16(base::StringPrintf(
      "%0.2fG/%0.2fG", static_cast<double>(s.bytes) / 1024 / 1024 / 1024,
      static_cast<double>(s.size) / 1024 / 1024 / 1024));
  texts.speed = base::UTF8ToUTF16(
      base::StringPrintf("%dMB/s", s.speed_mb > 0 ? s.speed_mb : 0));
  texts.version = s.version;
  return texts;
}

// static
std::u16string MainWindowModel::FormatCancelPrompt(const std::u16string& prompt,
                                                   float rest_time) {
  // The tasks' prompts carry one "%d" for the minutes; the prompt is not
  // used as a format of its own, so no other "%" in it can reach printf.
  std::u16string text = prompt;
  // Only the first "%d" is replaced: a rest_time of 150 gives "2".
  const size_t at = text.find(u"%d");
  if (at != std::u16string::npos) {
    text.replace(at, 2,
                 base::UTF8ToUTF16(
                     std::to_string(TruncateToInt(Finite(rest_time) / 60))));
  }
  return text;
}

void MainWindowModel::SetProgress(float value, bool smooth, float lead) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  value = Finite(value);
  lead = Finite(lead);
  // A smooth update below the current target is ignored, so the bar does not go back; a non-smooth
  // one always applies.
  if (smooth && bar_target_ > value)
    return;
  bar_target_ = value;
  bar_lead_ = lead;
  // A smooth forward move below 1 takes 10% of the gap now and leaves the rest to OnNextFrame: 0.2
  // toward 0.6 gives 0.24.
  if (smooth && value > bar_value_ && value < 1.0f)
    SetBarValue(Approach(bar_value_, value, 0.1f));
  else
    SetBarValue(value);
}

void MainWindowModel::SetBarValue(float x) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  bar_value_ = x;
  // This test also catches NaN, so 0, negatives and NaN are stored without telling the observers.
  if (!(x > 0))
    return;
  // The control's range is 0..100; the float is clamped before it becomes
  // an int so that no figure makes the conversion undefined.
  const float p = ((range_end_ - range_begin_) * x + range_begin_) * 100;
  const int percent =
      std::isnan(p) ? 0 : static_cast<int>(std::clamp(p, -1.0f, 100.0f));
  bar_percent_ = std::clamp(percent, 0, 100);
  for (Observer* observer : observers_)
    observer->OnBarPercent(bar_percent_);
  // At 100 the taskbar progress is withdrawn (-1), and only once. Below 100 the taskbar shows the
  // percent.
  if (percent >= 100) {
    if (taskbar_shown_) {
      taskbar_shown_ = false;
      for (Observer* observer : observers_)
        observer->OnTaskbarPercent(-1);
    }
    return;
  }
  taskbar_shown_ = true;
  for (Observer* observer : observers_)
    observer->OnTaskbarPercent(std::max(percent, 0));
}

void MainWindowModel::ClearBar() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  animating_ = false;
  anim_ticks_ = 0;
  bar_value_ = 0;
  bar_target_ = 0;
  bar_lead_ = 0;
  bar_percent_ = 0;
  for (Observer* observer : observers_)
    observer->OnBarPercent(0);
  // -1 is sent only if the taskbar was showing progress, so repeated calls send it once.
  if (taskbar_shown_) {
    taskbar_shown_ = false;
    for (Observer* observer : observers_)
      observer->OnTaskbarPercent(-1);
  }
}

void MainWindowModel::SetProgressText(const std::u16string& text) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  for (Observer* observer : observers_)
    observer->OnProgressText(text);
}

void MainWindowModel::SetStartButton(const std::u16string& skin, bool enabled) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  for (Observer* observer : observers_)
    observer->OnStartButton(skin, enabled);
}

void MainWindowModel::SetDelayedProgressText(int ticks,
                                             const std::u16string& text) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Zero or negative ticks leave no text pending.
  delayed_pending_ = ticks > 0;
  delay_ticks_ = ticks;
  delayed_text_ = text;
}

void MainWindowModel::AnimateProgress(int ticks) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  animating_ = ticks > 0;
  // Ticks are stored ten times over. The cap of 214748364 keeps the product, 2147483640, within an
  // int.
  anim_ticks_ = ticks > 0 ? std::min(ticks, 214748364) * 10 : ticks;
}

void MainWindowModel::SetProgressRange(float begin, float end) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  range_begin_ = Finite(begin);
  range_end_ = Finite(end);
}

void MainWindowModel::UpdateDownloadStats(const DownloadStats& stats) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  stats_ = stats;
  // Stats are stored even while the panel is hidden; texts are formatted and sent only while it is
  // shown.
  if (!tips_shown_)
    return;
  const DownloadDetailTexts texts = FormatDetailTexts(stats_);
  for (Observer* observer : observers_)
    observer->OnDetailTexts(texts);
}

void MainWindowModel::ShowDownloadTips(bool show) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  tips_shown_ = show;
  for (Observer* observer : observers_)
    observer->OnDownloadTips(show);
}

void MainWindowModel::ToggleDownloadInfo() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Flips the same flag as ShowDownloadTips, but tells only OnDownloadInfo.
  tips_shown_ = !tips_shown_;
  for (Observer* observer : observers_)
    observer->OnDownloadInfo(tips_shown_);
}

bool MainWindowModel::OnNextFrame() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Only every sixth frame is a tick: with 10 ms frames, one tick every 60 ms.
  if (++frame_count_ % 6 != 0)
    return false;
  frame_count_ = 0;
  if (animating_) {
    // AnimateProgress(1) stores 10, so the bar moves on 11 ticks, and the last of them turns the
    // animation off.
    if (--anim_ticks_ < 0)
      animating_ = false;
    // Below the target, the bar closes 1% of the gap per tick. At or above it, the bar creeps
    // 0.0002 per tick toward target + lead while below 1.
    if (bar_target_ > bar_value_)
      SetBarValue(Approach(bar_value_, bar_target_, 0.01f));
    else if (bar_value_ < 1.0f && bar_value_ < bar_target_ + bar_lead_)
      SetBarValue(bar_value_ + 0.0002f);
  }
  // With 3 ticks the text appears on the fourth tick (2, 1, 0, -1).
  if (delayed_pending_ && --delay_ticks_ < 0) {
    SetProgressText(delayed_text_);
    delayed_pending_ = false;
  }
  return true;
}
