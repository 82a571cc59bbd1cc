// State 1: the full-package road with the real workers, and its failures.

#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "launcher/install_state.h"
#include "launcher/task_mgr.h"
#include "tests/road/road_test_fixture.h"

namespace road_test {
namespace {

namespace fs = std::filesystem;
using suite_test::ReadFileOrEmpty;
using testing::Contains;

size_t CountOf(const std::vector<std::string>& events,
               const std::string& event) {
  return static_cast<size_t>(std::count(events.begin(), events.end(), event));
}

using FullPackageRoadTest = RoadTest;

TEST_F(FullPackageRoadTest, DownloadsUnpacksAndEndsReady) {
  PrepareRoad();
  ASSERT_EQ(kInstallStateNeedFullPackage, GetGameInstallState(4));

  task_mgr_->Start();
  EXPECT_EQ(DOWNLOAD_TYPE_FULL, task_mgr_->GetStage());
  ASSERT_TRUE(RunTicksUntil([&] { return delegate_.Has("RefreshGameState"); }))
      << delegate_.Dump();

  // The download fills the first half of the bar, the install the second;
  // the install ends two ticks after the unpacking completed.
  EXPECT_TRUE(delegate_.InOrder({
      "Range 0 0.5",
      "Button 下载微端包 off skin_btn_start_download",
      "Text 下载完成 " + content_.package_path,
      "Text 全部下载完成",
      "Button 安装中 off skin_btn_start_install",
      "Delayed -1 ",
      "Tips off",
      "Range 0.5 1",
      "Text 开始安装",
      "SetProgress 1.0001",
      "Text 安装完成（第2步/共2步）",
      "RefreshGameState",
  })) << delegate_.Dump();
  EXPECT_NE(std::string::npos, delegate_.Find("Text 正在下载文件 "));
  EXPECT_EQ(1u, delegate_.Count("RefreshGameState"));
  EXPECT_EQ(std::string::npos, delegate_.Find("Failure"));
  EXPECT_EQ(u"2.0.7", delegate_.last_stats.version);
  EXPECT_EQ(delegate_.last_stats.size, delegate_.last_stats.bytes);

  // Installed, marked, cleaned up; the state is now "ready".
  EXPECT_EQ(std::vector<int>{kInstallStateReady}, delegate_.states);
  EXPECT_EQ("Finish", ReadFileOrEmpty(dir() / "state.data"));
  EXPECT_FALSE(fs::exists(dir() / "temp_download"));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.0", content_.update_list_url),
            ReadFileOrEmpty(dir() / "qv3/update.ini"));
  EXPECT_GT(fs::file_size(dir() / "qv3/data/game.dat"), 256u * 1024);
  // The game's starter came out of the package runnable.
  EXPECT_EQ(0, suite_test::RunProgram({(dir() / "qv3/launch.exe").string()}));
  EXPECT_EQ("launched\n",
            ReadFileOrEmpty(dir() / "qv3" / suite_test::kDemoMarkerFile));

  // Both workers are gone once the install is over.
  RunTicksFor(base::TimeDelta::FromMilliseconds(500));
  EXPECT_TRUE(WorkerPids("QVFetra.exe").empty());
  EXPECT_TRUE(WorkerPids("QVUnZip.exe").empty());

  // The usage progress events of the package (the percentages in between
  // depend on how the worker's progress replies fall).
  std::vector<std::string> events = UsageEvents(5);
  EXPECT_EQ(1u, CountOf(events, "minibag_download_start"));
  EXPECT_EQ(1u, CountOf(events, "minibag_download_complete 100.0"));
  EXPECT_EQ(1u, CountOf(events, "minibag_install_start"));
  EXPECT_EQ(1u, CountOf(events, "minibag_install_complete 100.0"));
  EXPECT_EQ(
      1u, std::count_if(events.begin(), events.end(), [](const std::string& e) {
        return e.rfind("minibag_install_quit 100", 0) == 0;
      }));
  for (const std::string& e : events) {
    EXPECT_THAT(e, testing::StartsWith("minibag_"));
    EXPECT_THAT(e, testing::Not(testing::HasSubstr("failed")));
  }
}

TEST_F(FullPackageRoadTest, DamagedPackageFailsTheInstall) {
  suite_test::DemoContentOptions options;
  options.damaged_package = true;
  PrepareRoad(options);

  task_mgr_->Start();
  const std::string failure = "Failure 4 解压失败，安装包已损坏，请重新下载。";
  ASSERT_TRUE(RunTicksUntil([&] {
    return delegate_.Find("Failure") != std::string::npos;
  })) << delegate_.Dump();
  RunTicksFor(base::TimeDelta::FromSeconds(1));
  EXPECT_EQ(1u, delegate_.Count(failure)) << delegate_.Dump();
  EXPECT_TRUE(
      delegate_.InOrder({"Text 全部下载完成", "Text 开始安装", failure}))
      << delegate_.Dump();
  EXPECT_FALSE(delegate_.Has("Text 安装完成（第2步/共2步）"));
  EXPECT_FALSE(fs::exists(dir() / "state.data"));
  EXPECT_EQ(kInstallStateNeedFullPackage, GetGameInstallState(4));

  // After the box the install is over: the window shows the install
  // state's start button again, and the status line stops counting.
  EXPECT_TRUE(
      delegate_.InOrder({failure, "Text 安装失败，请重试", "RefreshGameState"}))
      << delegate_.Dump();
  EXPECT_EQ(std::vector<int>{kInstallStateNeedFullPackage}, delegate_.states);
  EXPECT_EQ(std::string::npos,
            delegate_.Find("Text 安装中 ", delegate_.Find("RefreshGameState")))
      << delegate_.Dump();
  EXPECT_TRUE(RunTicksUntil([&] { return WorkerPids("QVUnZip.exe").empty(); }));

  // A new start runs the road again, to the same box.
  task_mgr_->Start();
  ASSERT_TRUE(RunTicksUntil([&] { return delegate_.Count(failure) == 2; }))
      << delegate_.Dump();

  std::vector<std::string> events = UsageEvents(3);
  EXPECT_THAT(events, Contains("unzipfailed"));
  EXPECT_EQ(0u, CountOf(events, "minibag_install_complete 100.0"));
}

// A mini-package list host that cannot be reached or is not trusted: the
// worker says so as a failed download (within the fetch limits), the status
// line gives the reason in Chinese, the start button comes back, and a new
// start tries again.
TEST_F(FullPackageRoadTest, UnfetchableListFailsTheDownloadAndStartTriesAgain) {
  suite_test::TestServer untrusted(
      suite_test::TestServer::Scheme::kHttpsUntrusted);
  ASSERT_TRUE(untrusted.Start());
  PrepareRoad();
  const struct {
    std::string host;
    std::string reason;
  } kCases[] = {
      {"127.0.0.1:1", "无法连接服务器"},
      {untrusted.host(), "服务器证书不受信任"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    ASSERT_TRUE(
        suite_test::ChangeDemoSetting(dir(), "miniVersionHost", c.host));
    delegate_.calls.clear();
    // The reason in the player's words, under the worker's one heading.
    const std::string said = "Text 下载列表不可用：" + c.reason;
    const std::string button = "Button 下载失败 on skin_btn_start_install";
    for (size_t attempt = 1; attempt <= 2; ++attempt) {
      task_mgr_->Start();
      ASSERT_TRUE(RunTicksUntil(
          [&] { return delegate_.CountStartingWith(said) == attempt; },
          base::TimeDelta::FromSeconds(60)))
          << delegate_.Dump();
    }
    EXPECT_TRUE(delegate_.InOrder({"Range 0 0.5", said, button, "Tips off",
                                   "Range 0 0.5", said, button, "Tips off"}))
        << delegate_.Dump();
    EXPECT_EQ(std::string::npos, delegate_.Find("Text 开始安装"));
  }
  std::vector<std::string> events = UsageEvents(8);
  EXPECT_EQ(4u, CountOf(events, "finish_failed"));
}

// A download folder on a full disk (a tmpfs far smaller than the package,
// in the test's own mount namespace): the status line keeps the cause, in
// the player's words, and the start button comes back.
TEST_F(FullPackageRoadTest, FullDiskIsSaidAsTheCause) {
  PrepareRoad();
  const fs::path download = dir() / "temp_download";
  fs::create_directories(download);
  if (mount("tmpfs", download.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  task_mgr_->Start();
  const std::string said = "Text 下载失败 磁盘空间不足";
  const bool failed = RunTicksUntil([&] { return delegate_.Has(said); },
                                    base::TimeDelta::FromSeconds(60));
  RunTicksFor(base::TimeDelta::FromMilliseconds(200));
  task_mgr_.reset();
  umount2(download.c_str(), MNT_DETACH);
  ASSERT_TRUE(failed) << delegate_.Dump();
  EXPECT_TRUE(delegate_.InOrder(
      {said, "Button 下载失败 on skin_btn_start_install", "Tips off"}))
      << delegate_.Dump();
  EXPECT_EQ(std::string::npos, delegate_.Find("Text 开始安装"));
}

TEST_F(FullPackageRoadTest, FifthLossOfTheDownloadWorkerGivesUp) {
  PrepareRoad();
  // The worker waits on the mini-package list, so it is alive when killed.
  server_.SetRules(R"({"/game_notice/minipkg_version": {"delay_ms": 20000}})");
  task_mgr_->Start();

  std::set<pid_t> killed;
  for (int loss = 1; loss <= 5; ++loss) {
    pid_t victim = -1;
    ASSERT_TRUE(RunTicksUntil([&] {
      for (pid_t pid : WorkerPids("QVFetra.exe")) {
        if (!killed.count(pid)) {
          victim = pid;
          return true;
        }
      }
      return false;
    })) << "no worker to kill for loss "
        << loss << "\n"
        << delegate_.Dump();
    ASSERT_EQ(0, kill(victim, SIGKILL));
    killed.insert(victim);
    if (loss < 5) {
      // Each of the first four losses restarts the download.
      ASSERT_TRUE(RunTicksUntil([&] {
        return delegate_.Count("Range 0 0.5") == static_cast<size_t>(loss + 1);
      })) << delegate_.Dump();
    }
  }
  const std::string failure = "Failure 1 QVFetra进程已退出！";
  ASSERT_TRUE(RunTicksUntil([&] { return delegate_.Has(failure); }))
      << delegate_.Dump();
  RunTicksFor(base::TimeDelta::FromSeconds(1));

  EXPECT_EQ(1u, delegate_.Count(failure));
  EXPECT_EQ(5u, delegate_.Count("Range 0 0.5"));
  EXPECT_TRUE(delegate_.InOrder({"Text 已暂停", failure, "RefreshGameState"}))
      << delegate_.Dump();
  EXPECT_EQ(std::vector<int>{kInstallStateNeedFullPackage}, delegate_.states);
  EXPECT_TRUE(WorkerPids("QVFetra.exe").empty());

  std::vector<std::string> events = UsageEvents(6);
  EXPECT_EQ(5u, CountOf(events, "minibag_download_start"));
  EXPECT_EQ(1u, CountOf(events, "minibag_download_quit"));
}

}  // namespace
}  // namespace road_test
