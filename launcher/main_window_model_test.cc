/*
 * Tests the main window model through a recording observer: progress-bar arithmetic, frame-driven
 * animation, delayed progress text, download detail and cancel-prompt formatting, start button
 * states and clearing the bar. Each observer call is appended to a vector, so a test can check the
 * whole sequence the view saw or only its last value. The fixture registers its recorder for its
 * own lifetime, while BarArithmetic builds a fresh model and recorder per case so that no case
 * inherits another's bar. Time moves only through OnNextFrame, and the Ticks helper converts ticks
 * into frames.
 */
#include "launcher/main_window_model.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The view as the model drives it.
struct Recorder : MainWindowModel::Observer {
  void OnBarPercent(int percent) override { bar.push_back(percent); }
  void OnTaskbarPercent(int percent) override { taskbar.push_back(percent); }
  void OnProgressText(const std::u16string& t) override { texts.push_back(t); }
  void OnDownloadTips(bool shown) override { tips.push_back(shown); }
  void OnDownloadInfo(bool shown) override { info.push_back(shown); }
  void OnDetailTexts(const DownloadDetailTexts& t) override {
    detail.push_back(t);
  }
  // Kept in call order; tests mostly read back() for the state the view ends in.
  std::vector<int> bar, taskbar;
  std::vector<std::u16string> texts;
  std::vector<bool> tips, info;
  std::vector<DownloadDetailTexts> detail;
};

class MainWindowModelTest : public testing::Test {
 protected:
  MainWindowModelTest() { model_.AddObserver(&view_); }
  ~MainWindowModelTest() override { model_.RemoveObserver(&view_); }
  // Runs frames until `ticks` ticks have passed.
  void Ticks(int ticks) {
    // Six frames make one tick, the ratio TicksEverySixthFrame checks, so Ticks(1) runs
    // OnNextFrame six times.
    for (int i = 0; i < ticks * 6; ++i)
      model_.OnNextFrame();
  }
  MainWindowModel model_;
  Recorder view_;
};

// One row of BarArithmetic: a progress range, two SetProgress calls, and the target, shown percent
// and last taskbar value expected afterwards.
struct BarCase {
  const char* name;
  float range_begin, range_end;
  float first, second;  // two SetProgress values, smooth as given
  bool first_smooth, second_smooth;
  float target;  // bar_target afterwards
  int shown;     // the bar's value afterwards
  int taskbar;   // the last taskbar value
};

TEST_F(MainWindowModelTest, BarArithmetic) {
  // Worked row: with range 0.5..1, progress 0.5 lands at 0.5 + 0.5 × (1 − 0.5) = 0.75, shown as
  // 75; a taskbar value of -1 marks rows that reach the end of the bar.
  const BarCase cases[] = {
      {"smooth never moves the target back", 0, 1, 0.6f, 0.5f, false, true,
       0.6f, 60, 60},
      {"a plain update moves it back", 0, 1, 0.6f, 0.5f, false, false, 0.5f, 50,
       50},
      {"1.0 is not smoothed and clears the taskbar", 0, 1, 0.2f, 1.0f, false,
       true, 1.0f, 100, -1},
      {"0 keeps the last position", 0, 1, 0.3f, 0.0f, false, false, 0.0f, 30,
       30},
      {"range 0.5..1 at 0.5 shows 75", 0.5f, 1, 0.5f, 0.5f, false, false, 0.5f,
       75, 75},
      {"smooth steps a tenth of the way", 0, 1, 0.0f, 0.5f, false, true, 0.5f,
       5, 5},
      {"no range shows 0", 0, 0, 0.7f, 0.7f, false, false, 0.7f, 0, 0},
      {"past the range is clamped", 0, 1, 0.5f, 1.0001f, false, false, 1.0001f,
       100, -1},
      {"not a number counts as 0", 0, 1, 0.4f, NAN, false, false, 0.0f, 40, 40},
      {"an infinite value is the end", 0, 1, 0.4f, INFINITY, false, false,
       std::numeric_limits<float>::max(), 100, -1},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowModel model;
    Recorder view;
    model.AddObserver(&view);
    // The range is set first so that both SetProgress calls map through it; every case passes the
    // same 0.1 as the third argument.
    model.SetProgressRange(c.range_begin, c.range_end);
    model.SetProgress(c.first, c.first_smooth, 0.1f);
    model.SetProgress(c.second, c.second_smooth, 0.1f);
    EXPECT_EQ(c.target, model.bar_target());
    EXPECT_EQ(c.shown, model.bar_percent());
    // ASSERT, not EXPECT, because back() on an empty vector would be undefined.
    ASSERT_FALSE(view.taskbar.empty());
    EXPECT_EQ(c.taskbar, view.taskbar.back());
    // Removed before the local recorder leaves scope at the end of this iteration.
    model.RemoveObserver(&view);
  }
}

TEST_F(MainWindowModelTest, AnimationClosesOnePercentPerTickThenCreeps) {
  model_.SetProgressRange(0, 1);
  model_.SetProgress(0.5f, false, 0.01f);
  model_.SetProgress(0.0f, true, 0.01f);  // ignored: target stays 0.5
  // Moves only the shown value, leaving a known gap of 0.1 below the 0.5 target.
  model_.SetBarValue(0.4f);
  model_.AnimateProgress(1);  // 10 × 1 + 1 ticks
  Ticks(1);
  // One tick closes one percent of the gap: 0.4 + 0.01 × 0.1 = 0.401.
  EXPECT_FLOAT_EQ(0.401f, model_.bar_value());
  model_.SetBarValue(0.5f);
  Ticks(1);
  // With no gap left, the bar creeps 0.0002 past the target per tick.
  EXPECT_FLOAT_EQ(0.5002f, model_.bar_value());
  Ticks(8);
  // AnimateProgress(1) lasts 11 ticks: ten ticks have passed here and it still runs; the eleventh
  // ends it.
  EXPECT_TRUE(model_.animating());
  Ticks(1);
  EXPECT_FALSE(model_.animating());
  const float last = model_.bar_value();
  Ticks(5);
  EXPECT_EQ(last, model_.bar_value());
  // The creep stops at target + lead.
  model_.AnimateProgress(100);
  Ticks(200);
  // The bounds allow one creep step of slack around target 0.5 plus lead 0.01.
  EXPECT_LE(model_.bar_value(), 0.5f + 0.01f + 0.0002f);
  EXPECT_GE(model_.bar_value(), 0.51f - 0.0002f);
}

TEST_F(MainWindowModelTest, TicksEverySixthFrame) {
  int ticks = 0;
  for (int i = 0; i < 18; ++i)
    ticks += model_.OnNextFrame() ? 1 : 0;
  // 18 frames at one tick per six frames give 3 ticks.
  EXPECT_EQ(3, ticks);
}

TEST_F(MainWindowModelTest, DelayedTextShowsOnTickNPlusOneAndIsCancelled) {
  model_.SetDelayedProgressText(50, u"later");
  // A delay of 50 shows the text on tick 51, not tick 50.
  Ticks(50);
  EXPECT_TRUE(view_.texts.empty());
  Ticks(1);
  EXPECT_EQ(std::vector<std::u16string>{u"later"}, view_.texts);

  model_.SetDelayedProgressText(50, u"never");
  Ticks(20);
  // A negative delay cancels the pending text, and its empty text is never shown either.
  model_.SetDelayedProgressText(-1, u"");
  Ticks(100);
  EXPECT_EQ(1u, view_.texts.size());
  EXPECT_FALSE(model_.delayed_pending());
}

// FormatDetailTexts is static: stats in, texts out. rest_time is seconds, shown as seconds up to
// 60 and as whole minutes above, rounded down, so 3599.9 gives 59. NaN counts as 0 seconds,
// infinity saturates to the largest int of minutes, and a negative speed reads 0. 1610612736 and
// 3221225472 bytes are 1.5 and 3 times 2^30, hence 1.50G/3.00G.
TEST_F(MainWindowModelTest, DetailTexts) {
  struct Case {
    int64_t bytes, size;
    int speed;
    float rest;
    const char16_t *left, *progress, *speed_text;
  } cases[] = {
      {0, 0, 0, 0, u"10分钟", u"0.00G/0.00G", u"0MB/s"},
      {1, 2, 5, 60, u"60秒", u"0.00G/0.00G", u"5MB/s"},
      {1, 2, 5, 61, u"1分钟", u"0.00G/0.00G", u"5MB/s"},
      {1, 2, -1, 0, u"0秒", u"0.00G/0.00G", u"0MB/s"},
      {1610612736, 3221225472, 80, 3599.9f, u"59分钟", u"1.50G/3.00G",
       u"80MB/s"},
      {1, 2, 1, NAN, u"0秒", u"0.00G/0.00G", u"1MB/s"},
      {1, 2, 1, INFINITY, u"2147483647分钟", u"0.00G/0.00G", u"1MB/s"},
  };
  for (const Case& c : cases) {
    DownloadStats s;
    s.bytes = c.bytes;
    s.size = c.size;
    s.speed_mb = c.speed;
    s.rest_time = c.rest;
    // The version is expected back unchanged in every case.
    s.version = u"2.0.7";
    DownloadDetailTexts t = MainWindowModel::FormatDetailTexts(s);
    EXPECT_EQ(c.left, t.left_time);
    EXPECT_EQ(c.progress, t.progress);
    EXPECT_EQ(c.speed_text, t.speed);
    EXPECT_EQ(u"2.0.7", t.version);
  }
}

TEST_F(MainWindowModelTest, HiddenPanelStoresFiguresWithoutShowingThem) {
  DownloadStats s;
  s.rest_time = 119;
  model_.ShowDownloadTips(true);
  model_.ToggleDownloadInfo();  // btn_download_tip hides the information
  EXPECT_EQ(std::vector<bool>{false}, view_.info);
  // While the panel is hidden, the stats are stored but no detail texts reach the view.
  model_.UpdateDownloadStats(s);
  EXPECT_TRUE(view_.detail.empty());
  EXPECT_EQ(119, model_.stats().rest_time);
  model_.ToggleDownloadInfo();
  model_.UpdateDownloadStats(s);
  ASSERT_EQ(1u, view_.detail.size());
  // 119 seconds is above 60, so it shows as 1 whole minute.
  EXPECT_EQ(u"1分钟", view_.detail[0].left_time);
}

TEST_F(MainWindowModelTest, CancelPromptTakesWholeMinutes) {
  // Only %d is filled, with whole minutes rounded down (119 → 1, 5 → 0); %s and a lone % stay as
  // written, and a text without %d comes back unchanged.
  EXPECT_EQ(u"还剩1分钟",
            MainWindowModel::FormatCancelPrompt(u"还剩%d分钟", 119));
  EXPECT_EQ(u"0 %s 100%",
            MainWindowModel::FormatCancelPrompt(u"%d %s 100%", 5));
  EXPECT_EQ(u"no figure",
            MainWindowModel::FormatCancelPrompt(u"no figure", 600));
}

TEST_F(MainWindowModelTest, StartButtonPerState) {
  StartButtonState b;
  ASSERT_TRUE(MainWindowModel::StartButtonForState(1, &b));
  EXPECT_EQ(u"下载完整包", b.caption);
  EXPECT_EQ(u"skin_btn_start_install", b.skin);
  EXPECT_TRUE(b.enabled);
  ASSERT_TRUE(MainWindowModel::StartButtonForState(2, &b));
  EXPECT_EQ(u"更新", b.caption);
  // States 3 and 0 have no start button, so the call returns false.
  EXPECT_FALSE(MainWindowModel::StartButtonForState(3, &b));
  EXPECT_FALSE(MainWindowModel::StartButtonForState(0, &b));
}

// Back at the start button after a task ended or failed, the bar shows
// nothing, the taskbar progress goes, and no running animation brings the
// old figure back.
TEST_F(MainWindowModelTest, ClearBarEmptiesTheBarForGood) {
  model_.SetProgressRange(0.5f, 1);
  model_.SetProgress(0.3f, false, 0.1f);
  model_.SetProgress(0.6f, true, 0.1f);
  model_.AnimateProgress(10);
  // Any position inside the 0.5..1 range is above 50 percent, so the bar holds a figure before it
  // is cleared.
  ASSERT_GT(model_.bar_percent(), 50);
  model_.ClearBar();
  EXPECT_EQ(0, view_.bar.back());
  EXPECT_EQ(-1, view_.taskbar.back());
  EXPECT_FALSE(model_.animating());
  // Twenty ticks give a live animation room to move the bar again; it must stay at zero.
  Ticks(20);
  EXPECT_EQ(0, view_.bar.back());
  EXPECT_EQ(0, model_.bar_percent());
  EXPECT_EQ(0.0f, model_.bar_value());
}

}  // namespace
