// State 2 (with open_patch_module): the patch road with the real download
// worker and the patch applier on its own thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/command_line.h"
#include "launcher/install_state.h"
#include "launcher/task_mgr.h"
#include "launcher/update_config.h"
#include "tests/road/road_test_fixture.h"

namespace road_test {
namespace {

namespace fs = std::filesystem;
using suite_test::ReadFileOrEmpty;

class PatchRoadTest : public RoadTest {
 protected:
  // An installed game at 1.0.0 whose update list names 1.0.1 and 1.0.2.
  void PrepareInstalledGame(const suite_test::DemoContentOptions& options) {
    PrepareRoad(options);
    suite_test::InstallDemoGame(dir(), content_);
    base::CommandLine::ForCurrentProcess()->AppendSwitch("open_patch_module");
    // The main window fetches the update list once while it initialises.
    ASSERT_EQ(content_.patch_versions, GetPendingPatchVersions(true));
    ASSERT_EQ(kInstallStatePatchPending, GetGameInstallState(4));
  }

  // Runs the patch task until the main window is asked to re-evaluate.
  void RunPatchRoad() {
    task_mgr_->Start();
    EXPECT_EQ(DOWNLOAD_TYPE_PATCH, task_mgr_->GetStage());
    ASSERT_TRUE(RunTicksUntil([&] {
      return delegate_.Has("RefreshGameState");
    })) << delegate_.Dump();
    RunTicksFor(base::TimeDelta::FromMilliseconds(200));
  }

  // The display calls of the two patches, in order: each patch fills its
  // quarter of the bar.
  std::vector<std::string> PatchPhase() const {
    return {
        "Range 0 0.5",
        "Button 更新 off skin_btn_start_install",
        "Text 下载完成",
        "Button 下载完成 off skin_btn_start_install",
        "Tips off",
        "Button 更新 off skin_btn_start_install",
        "Range 0.5 0.75",
        "SetProgress 0",
        "SetProgress 0 smooth",
        "Animate 300",
        "SetProgress 0.5",
        "Range 0.75 1",
        "SetProgress 0",
        "SetProgress 0.5 smooth",
        "Animate 300",
        "SetProgress 1",
        "RefreshGameState",
    };
  }
};

TEST_F(PatchRoadTest, BothPatchesAppliedInOrder) {
  PrepareInstalledGame({});
  RunPatchRoad();

  EXPECT_TRUE(delegate_.InOrder(PatchPhase())) << delegate_.Dump();
  EXPECT_EQ(std::string::npos, delegate_.Find("Failure")) << delegate_.Dump();
  EXPECT_EQ(1u, delegate_.Count("RefreshGameState"));
  EXPECT_TRUE(delegate_.Has("Text 下载完成 patch1.0.1.rz2"));
  EXPECT_TRUE(delegate_.Has("Text 下载完成 patch1.0.2.rz2"));
  // The second patch changes in place what the first one added.
  EXPECT_EQ("version 1.0.2\n",
            ReadFileOrEmpty(dir() / "qv3" / suite_test::kDemoNotesFile));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.2", content_.update_list_url),
            ReadFileOrEmpty(dir() / "qv3/update.ini"));
  EXPECT_TRUE(fs::exists(dir() / "qv3/download/patch1.0.1.rz2"));
  // The caches were refreshed before the re-evaluation: nothing is pending.
  EXPECT_EQ(std::vector<int>{kInstallStateReady}, delegate_.states);
  EXPECT_TRUE(GetPendingPatchVersions(false).empty());
  EXPECT_TRUE(WorkerPids("QVFetra.exe").empty());
}

// A patch that does not apply stops the set: the later patches need it
// whole. The player is told once, the installed version stays the last one
// applied (the failed patch had already moved update.ini on), so the failed
// version stays pending and the start button comes back; once the server
// publishes a sound patch, the next start applies the whole set.
TEST_F(PatchRoadTest, FailingPatchStopsTheSetUntilItApplies) {
  suite_test::DemoContentOptions options;
  options.failing_first_patch = true;
  PrepareInstalledGame(options);
  RunPatchRoad();

  const std::string failure = "Failure 3 更新失败";
  EXPECT_EQ(1u, delegate_.Count(failure)) << delegate_.Dump();
  EXPECT_TRUE(delegate_.InOrder(
      {"Range 0.5 0.75", "Text patch1.0.1.rz2 含有不合法的数据节!", failure,
       "Text 更新中发生错误!", "RefreshGameState"}))
      << delegate_.Dump();
  // The second patch was not touched, nor the bar moved past the first.
  EXPECT_FALSE(delegate_.Has("Range 0.75 1")) << delegate_.Dump();
  EXPECT_FALSE(delegate_.Has("Text 更新完成patch1.0.2.rz2"));
  EXPECT_FALSE(delegate_.Has("SetProgress 0.5"));
  EXPECT_FALSE(fs::exists(dir() / "escaped.txt"));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.0", content_.update_list_url),
            ReadFileOrEmpty(dir() / "qv3/update.ini"));
  EXPECT_FALSE(fs::exists(dir() / "qv3/update.ini.restore"));
  EXPECT_EQ(std::vector<int>{kInstallStatePatchPending}, delegate_.states);
  EXPECT_EQ(content_.patch_versions, GetPendingPatchVersions(false));

  // The server is fixed: the next start downloads the sound 1.0.1 and
  // applies both.
  suite_test::DemoContentOptions fixed;
  fixed.host = server_.host();
  suite_test::WriteDemoPatches(server_.root(), fixed, content_);
  delegate_.calls.clear();
  delegate_.states.clear();
  RunPatchRoad();
  EXPECT_TRUE(delegate_.InOrder(PatchPhase())) << delegate_.Dump();
  EXPECT_FALSE(delegate_.Has(failure)) << delegate_.Dump();
  EXPECT_EQ("version 1.0.2\n",
            ReadFileOrEmpty(dir() / "qv3" / suite_test::kDemoNotesFile));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.2", content_.update_list_url),
            ReadFileOrEmpty(dir() / "qv3/update.ini"));
  EXPECT_EQ(std::vector<int>{kInstallStateReady}, delegate_.states);
}

// A patch host that cannot be reached or is not trusted: the worker says so
// as a failed download (within the fetch limits), the status line gives the
// reason in Chinese, the start button comes back, and a new start tries
// again.
TEST_F(PatchRoadTest, UnfetchableListsFailTheDownloadAndStartTriesAgain) {
  suite_test::TestServer untrusted(
      suite_test::TestServer::Scheme::kHttpsUntrusted);
  ASSERT_TRUE(untrusted.Start());
  PrepareInstalledGame({});
  const struct {
    std::string host;
    std::string reason;
  } kCases[] = {
      {"127.0.0.1:1", "无法连接服务器"},
      {untrusted.host(), "服务器证书不受信任"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    ASSERT_TRUE(suite_test::ChangeDemoSetting(dir(), "patchHost", c.host));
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
    EXPECT_TRUE(
        delegate_.InOrder({"Button 更新 off", said, button, "Tips off",
                           "Button 更新 off", said, button, "Tips off"}))
        << delegate_.Dump();
  }
  // Nothing was applied.
  EXPECT_FALSE(fs::exists(dir() / "qv3" / suite_test::kDemoNotesFile));
  EXPECT_EQ(kInstallStatePatchPending, GetGameInstallState(4));
}

}  // namespace
}  // namespace road_test
