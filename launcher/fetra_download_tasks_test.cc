// The download tasks' reactions to worker replies, seen through the
// delegate calls they make and the usage events a real collector receives.

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/files/file_path.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/fetra_download_task_minibag.h"
#include "launcher/fetra_download_task_patchbag.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/task_mgr.h"
#include "platform/settings.h"
#include "tests/support/test_server.h"

namespace {

using suite_test::TestServer;
using suite_test::WriteFileOrDie;

// Records every delegate call as one line of text.
class RecordingDelegate : public FetraProcessDelegate {
 public:
  // Every call is appended in order, and the tests compare whole vectors, so a missing, extra or
  // reordered call fails them.
  void RefreshGameState() override { calls.push_back("RefreshGameState"); }
  // Only value and smooth are recorded, and lead is ignored.
  void SetProgress(float value, bool smooth, float lead) override {
    calls.push_back("SetProgress " + Num(value) + (smooth ? " smooth" : ""));
  }
  void SetProgressText(const std::u16string& text) override {
    calls.push_back("Text " + base::UTF16ToUTF8(text));
  }
  void SetStartButton(const std::u16string& caption,
                      bool enabled,
                      const std::u16string& skin) override {
    calls.push_back("Button " + base::UTF16ToUTF8(caption) +
                    (enabled ? " on " : " off ") + base::UTF16ToUTF8(skin));
  }
  void SetDelayedProgressText(int ticks, const std::u16string& text) override {
    calls.push_back("Delayed " + std::to_string(ticks) + " " +
                    base::UTF16ToUTF8(text));
  }
  void AnimateProgress(int ticks) override {
    calls.push_back("Animate " + std::to_string(ticks));
  }
  void SetProgressRange(float begin, float end) override {
    calls.push_back("Range " + Num(begin) + " " + Num(end));
  }
  void UpdateDownloadStats(const DownloadStats& stats) override {
    last_stats = stats;
    calls.push_back("Stats");
  }
  void ReportFailure(int code, const std::u16string& text) override {
    calls.push_back("Failure " + std::to_string(code) + " " +
                    base::UTF16ToUTF8(text));
  }
  void ShowDownloadTips(bool show) override {
    calls.push_back(show ? "Tips on" : "Tips off");
  }

  // %g gives the shortest form, so 0.25f prints "0.25" and 1.0f prints "1".
  static std::string Num(float v) {
    char text[32];
    snprintf(text, sizeof(text), "%g", v);
    return text;
  }

  // Each test clears this before the step it checks.
  std::vector<std::string> calls;
  // Only the figures from the latest UpdateDownloadStats call are kept.
  DownloadStats last_stats;
};

// Opens the protected running flag so that replies can be fed without a
// worker behind the task.
class TestMiniBag : public FetraDownloadTaskMiniBag {
 public:
  using FetraDownloadTaskBase::set_running;
  using FetraDownloadTaskMiniBag::FetraDownloadTaskMiniBag;
};

// bytes and size default to 0 for cases that don't look at them.
FetraProgressInfo Progress(int speed_mb,
                           float progress,
                           float rest_time,
                           int64_t bytes = 0,
                           int64_t size = 0) {
  FetraProgressInfo info;
  info.speed_mb = speed_mb;
  info.progress = progress;
  info.rest_time = rest_time;
  info.bytes = bytes;
  info.size = size;
  return info;
}

class FetraDownloadTasksTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(collector_.Start());
    // The settings name the local CA and send usage reports to the collector's /report path, so
    // the events the tasks post can be read back.
    WriteFileOrDie(
        settings_dir_.path() / "settings.ini",
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n[reporter]\nstatisticsHost=" + collector_.host() + "/report\n");
    platform::SetSettingsFileForTesting(
        base::FilePath((settings_dir_.path() / "settings.ini").string()));
  }
  void TearDown() override {
    // Clearing the override stops later code from reading a file in a temporary directory that is
    // about to go.
    platform::SetSettingsFileForTesting(base::FilePath());
  }

  // The op codes and progress figures of the usage events received, once
  // `count` of them have arrived (or after 20 s).
  std::vector<std::string> Events(size_t count) {
    // The whole list is rebuilt on each pass, because Posts returns everything received so far.
    // The loop polls every 20 ms until count events have arrived or 20 s have passed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> events;
    while (std::chrono::steady_clock::now() < deadline) {
      events.clear();
      for (const auto& post : collector_.Posts()) {
        auto record = nlohmann::json::parse(post.body, nullptr, false);
        std::string event = record.value("op_code", "?");
        if (record.contains("progress"))
          event += " " + record["progress"].dump();
        events.push_back(event);
      }
      if (events.size() >= count)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Events are sorted so the expectations don't depend on the order in which reports arrive.
    std::sort(events.begin(), events.end());
    return events;
  }

  // RunLoop in the patch test runs the tasks queued on this loop.
  base::MessageLoop loop_;
  TestServer collector_;
  suite_test::ScopedTempDir settings_dir_;
  RecordingDelegate delegate_;
};

TEST_F(FetraDownloadTasksTest, LocalCheckTextsAndNoEvents) {
  TestMiniBag task(&delegate_);
  // Without the running flag the replies would be ignored, as RepliesAfterStop shows after Stop.
  task.set_running(true);
  const struct {
    float rest_time;
    float progress;
    std::vector<std::string> calls;
  } kCases[] = {
      {61,
       0.25f,
       {"Stats", "Text 正在校验本地文件 25% 预计剩余时间：1分钟",
        "SetProgress 0.25 smooth"}},
      {60,
       0.5f,
       {"Stats", "Text 正在校验本地文件 50% 预计剩余时间：60秒",
        "SetProgress 0.5 smooth"}},
      {0, 0, {"Stats", "Text "}},
  };
  for (const auto& c : kCases) {
    delegate_.calls.clear();
    // The test feeds the replies straight to the handler, with no worker process behind the task.
    task.OnFetrDownloadProgressInfo(Progress(-1, c.progress, c.rest_time));
    EXPECT_EQ(c.calls, delegate_.calls) << c.rest_time;
  }
  // The speed of -1 reaches the stats as it is.
  EXPECT_EQ(-1, delegate_.last_stats.speed_mb);
}

TEST_F(FetraDownloadTasksTest, DownloadTextsAndPercentEvents) {
  TestMiniBag task(&delegate_);
  task.set_running(true);
  // Progress 0: no SetProgress, the rest still comes; Q = 0 is reported once.
  task.OnFetrDownloadProgressInfo(Progress(3, 0, 0, 0, 100));
  EXPECT_EQ((std::vector<std::string>{
                "Stats", "Text 正在下载文件 0%（3MB/s）（第1步/共2步）",
                "Animate 10", "Delayed 50 "}),
            delegate_.calls);
  delegate_.calls.clear();
  // 125 s shows as 2 minutes (125/60 rounded down). Index 1 is the text, because Stats comes
  // first.
  task.OnFetrDownloadProgressInfo(Progress(3, 0.95f, 125, 95, 100));
  EXPECT_EQ("Text 正在下载文件 95%（3MB/s） 预计剩余时间：2分钟（第1步/共2步）",
            delegate_.calls.at(1));
  // Progress 1 is sent twice, and the sorted events must be exactly one complete event with figure
  // 100.0 and one progress event without figures.
  task.OnFetrDownloadProgressInfo(Progress(3, 1, 1, 100, 100));
  task.OnFetrDownloadProgressInfo(Progress(3, 1, 1, 100, 100));
  EXPECT_EQ((std::vector<std::string>{"minibag_download_complete 100.0",
                                      "minibag_download_progress"}),
            Events(2));
}

// Figures from the worker are outside input: NaN, infinities and huge
// values are clamped before they become whole numbers in the texts.
TEST_F(FetraDownloadTasksTest, NonFiniteAndHugeFiguresAreClamped) {
  TestMiniBag task(&delegate_);
  task.set_running(true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int speed_mb;
    float progress;
    float rest_time;
    const char* text;
  } kCases[] = {
      {3, nan, nan, "正在下载文件 0%（3MB/s）（第1步/共2步）"},
      {3, -inf, 90,
       "正在下载文件 0%（3MB/s） 预计剩余时间：1分钟（第1步/共2步）"},
      {3, 1e30f, 1e30f,
       "正在下载文件 100%（3MB/s） "
       "预计剩余时间：2147483647分钟（第1步/共2步）"},
      {3, 0.5f, inf,
       "正在下载文件 50%（3MB/s） 预计剩余时间：2147483647分钟（第1步/共2步）"},
      {-1, inf, 1e30f, "正在校验本地文件 100% 预计剩余时间：2147483647分钟"},
  };
  for (const auto& c : kCases) {
    delegate_.calls.clear();
    task.OnFetrDownloadProgressInfo(
        Progress(c.speed_mb, c.progress, c.rest_time, 1, 0));
    // The case stops before the index if fewer than two calls were made.
    ASSERT_LE(2u, delegate_.calls.size());
    EXPECT_EQ(std::string("Text ") + c.text, delegate_.calls[1]);
  }
}

TEST_F(FetraDownloadTasksTest, RepliesAfterStop) {
  TestMiniBag task(&delegate_);
  task.set_running(true);
  // Stop clears the running flag that set_running opened.
  task.Stop();
  delegate_.calls.clear();
  // A finish reply after Stop is dropped; an output reply is still shown.
  task.OnFetrDownloadFinishInfo(1, u"boom");
  // The progress reply after Stop is also dropped, and the empty check covers both replies.
  task.OnFetrDownloadProgressInfo(Progress(3, 0.5f, 10, 5, 10));
  EXPECT_TRUE(delegate_.calls.empty());
  task.OnFetrDownloadOutputInfo(2, u"bad list");
  EXPECT_EQ((std::vector<std::string>{"Text 程序出错了，请重试：bad list"}),
            delegate_.calls);
  // Quit event without figures, then the output failure event.
  EXPECT_EQ(
      (std::vector<std::string>{"download_failed2", "minibag_download_quit"}),
      Events(2));
}

TEST_F(FetraDownloadTasksTest, FinishAndOutputCodes) {
  TestMiniBag task(&delegate_);
  task.set_running(true);
  const struct {
    bool finish;
    int code;
    const char* text;
    std::vector<std::string> calls;
  } kCases[] = {
      {false, 0, "__DOWNLOAD_LOCAL_CHECK__", {"Text 正在校验本地文件，请稍等"}},
      {true,
       2,
       "a/b.bin",
       {"Text 下载完成 a/b.bin", "Delayed 50 正在校验本地文件，请稍等"}},
      {false,
       0,
       "__DOWNLOAD_REQUEST_START__",
       {"Delayed 50 ", "Text 校验本地文件完成"}},
      {true, 2, "a/c.bin", {"Text 下载完成 a/c.bin", "Delayed 50 "}},
      {false, 0, "__OTHER__", {"Text "}},
      {true, 3, "md5", {"Text 下载失败 md5", "Delayed 50 "}},
      {false, 3, "1.2.3", {"Stats"}},
      {true,
       1,
       "net",
       {"Text 下载失败 net", "Button 下载失败 on skin_btn_start_install",
        "Delayed -1 ", "Tips off"}},
      {true, 7, "x", {"Text 下载失败 x"}},
  };
  for (const auto& c : kCases) {
    delegate_.calls.clear();
    std::u16string text = base::UTF8ToUTF16(c.text);
    if (c.finish)
      task.OnFetrDownloadFinishInfo(c.code, text);
    else
      task.OnFetrDownloadOutputInfo(c.code, text);
    EXPECT_EQ(c.calls, delegate_.calls) << c.text;
  }
  // The version stored here comes from the output reply with code 3.
  EXPECT_EQ(u"1.2.3", task.stats().version);
  // Of all these replies, the two failure events are the only usage events expected.
  EXPECT_EQ((std::vector<std::string>{"finish_failed", "finish_failed2"}),
            Events(2));
}

// With nothing pending the patch run applies nothing and the window
// re-evaluates the state; calls of a run still queued when the task goes
// never reach the window.
TEST_F(FetraDownloadTasksTest, PatchRunWithoutVersionsAndAfterTheTaskGoes) {
  const std::vector<std::string> kRunStart = {
      "Tips off", "Button 更新 off skin_btn_start_install"};
  {
    FetraDownloadTaskPatchBag task(&delegate_);
    // The run first hides the tips and disables the button. Calls made from the patch thread are
    // queued on this loop and reach the delegate only when RunUntilIdle pumps it.
    task.RunPatchTask();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop pumps until the third call arrives or 20 s pass.
    while (delegate_.calls.size() < 3 &&
           std::chrono::steady_clock::now() < deadline) {
      base::RunLoop().RunUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> expected = kRunStart;
    expected.push_back("RefreshGameState");
    EXPECT_EQ(expected, delegate_.calls);
  }

  delegate_.calls.clear();
  {
    FetraDownloadTaskPatchBag task(&delegate_);
    task.RunPatchTask();
  }  // Waits for the patch thread, whose calls are then queued.
  // The pumped calls come from a task that has already gone, so only the two calls made at the
  // start remain.
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(kRunStart, delegate_.calls);
}

// A ca_file that is missing (or no file) is reported at once; no task and
// no worker start.
TEST_F(FetraDownloadTasksTest, TaskMgrReportsAnUnreadableCaFile) {
  // "." names a directory, which fails the same way as a missing file.
  for (const char* ca_file : {"missing.pem", "."}) {
    SCOPED_TRACE(ca_file);
    // This overwrites the fixture's settings, and TearDown clears the override afterwards.
    WriteFileOrDie(settings_dir_.path() / "settings.ini",
                   std::string("[common]\nca_file=") + ca_file + "\n");
    platform::SetSettingsFileForTesting(
        base::FilePath((settings_dir_.path() / "settings.ini").string()));
    delegate_.calls.clear();
    TaskMgr mgr(&delegate_);
    mgr.Start();
    EXPECT_EQ(
        delegate_.calls,
        (std::vector<std::string>{"Failure 5 无法读取证书文件 " +
                                      (settings_dir_.path() / ca_file).string(),
                                  "RefreshGameState"}));
    EXPECT_EQ(nullptr, mgr.task());
    EXPECT_EQ(0, mgr.GetStage());
  }
}

TEST_F(FetraDownloadTasksTest, TaskMgrWithoutTask) {
  TaskMgr mgr(&delegate_);
  // Stop and Tick without a started task make no delegate calls.
  mgr.Stop();
  mgr.Tick();
  EXPECT_EQ(u"", mgr.GetCancelPrompt());
  EXPECT_EQ(0, mgr.GetStage());
  EXPECT_TRUE(delegate_.calls.empty());
}

}  // namespace
