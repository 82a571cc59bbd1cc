// The install road without the window: the launcher's real task manager,
// tasks, worker hosts and threads in the test process, the real workers in
// a launcher directory laid out as installed, and the demo content on a
// real HTTPS server on loopback that also collects the usage reports.

#ifndef TESTS_ROAD_ROAD_TEST_FIXTURE_H_
#define TESTS_ROAD_ROAD_TEST_FIXTURE_H_

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/message_loop/message_loop.h"
#include "base/time/time.h"
#include "launcher/fetra_process_delegate.h"
#include "tests/support/demo_content.h"
#include "tests/support/test_server.h"

class LauncherProcess;
class TaskMgr;

namespace road_test {

// The main window as the tasks see it: every call becomes one line of text,
// and each RefreshGameState also records the install state it would show.
class RecordingDelegate : public FetraProcessDelegate {
 public:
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

  size_t Count(const std::string& call) const;
  size_t CountStartingWith(const std::string& prefix) const;
  bool Has(const std::string& call) const { return Count(call) > 0; }
  // The index of the first call at or after `from` that starts with
  // `prefix`, or npos.
  size_t Find(const std::string& prefix, size_t from = 0) const;
  // Whether `expected` appear in this order (not necessarily adjacent);
  // each entry is a prefix of the call it matches.
  bool InOrder(const std::vector<std::string>& expected) const;
  std::string Dump() const;

  std::vector<std::string> calls;
  std::vector<int> states;  // one per RefreshGameState
  DownloadStats last_stats;
};

class RoadTest : public testing::Test {
 protected:
  RoadTest();
  ~RoadTest() override;

  void SetUp() override;
  void TearDown() override;

  // Publishes the demo content, lays out the launcher directory and points
  // the test process at it (executable path, working directory, settings).
  void PrepareRoad(const suite_test::DemoContentOptions& options = {});

  // Runs the UI loop, calling TaskMgr::Tick every 60 ms as the main window
  // does, until `done` holds or `timeout` passes; returns whether it held.
  bool RunTicksUntil(
      const std::function<bool()>& done,
      base::TimeDelta timeout = base::TimeDelta::FromSeconds(30));
  void RunTicksFor(base::TimeDelta time);

  // Pids of running processes started from the launcher directory's copy
  // of `exe_name`.
  std::vector<pid_t> WorkerPids(const std::string& exe_name) const;

  // The usage events received by the collector, as "op_code" or
  // "op_code progress", once at least `count` have arrived (or after 10 s).
  std::vector<std::string> UsageEvents(size_t count) const;

  const std::filesystem::path& dir() const { return dir_.path(); }

  base::ShadowingAtExitManager at_exit_;
  base::MessageLoopForUI ui_loop_;
  std::unique_ptr<LauncherProcess> launcher_process_;
  suite_test::TestServer server_;
  suite_test::ScopedTempDir dir_;
  suite_test::DemoContent content_;
  RecordingDelegate delegate_;
  std::unique_ptr<TaskMgr> task_mgr_;

 private:
  std::filesystem::path previous_cwd_;
};

}  // namespace road_test

#endif  // TESTS_ROAD_ROAD_TEST_FIXTURE_H_
