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

TEST_F(PatchRoadTest, FailingPatchIsReportedAndTheNextOneApplied) {
  suite_test::DemoContentOptions options;
  options.failing_first_patch = true;
  PrepareInstalledGame(options);
  RunPatchRoad();

  // The first patch fails: the refused record's own error and the
  // applier's closing error both come at level 2, and the player is told
  // once, for that patch only.
  const std::string failure = "Failure 3 更新失败";
  const size_t first = delegate_.Find("Range 0.5 0.75");
  const size_t second = delegate_.Find("Range 0.75 1");
  ASSERT_NE(std::string::npos, second) << delegate_.Dump();
  EXPECT_GT(delegate_.Find(failure, first), first);
  EXPECT_LT(delegate_.Find(failure, first), second);
  EXPECT_EQ(std::string::npos,
            delegate_.Find(failure, delegate_.Find(failure, first) + 1));
  EXPECT_TRUE(delegate_.InOrder({"Text patch1.0.1.rz2 含有不合法的数据节!",
                                 failure, "Text 更新中发生错误!",
                                 "Range 0.75 1", "Text 更新完成patch1.0.2.rz2",
                                 "SetProgress 1", "RefreshGameState"}))
      << delegate_.Dump();
  // The refused record wrote nothing outside the game root; the records
  // before it and the whole second patch were applied.
  EXPECT_FALSE(fs::exists(dir() / "escaped.txt"));
  EXPECT_EQ("version 1.0.2\n",
            ReadFileOrEmpty(dir() / "qv3" / suite_test::kDemoNotesFile));
  EXPECT_EQ(std::vector<int>{kInstallStateReady}, delegate_.states);
}

// A patch host that cannot be reached or is not trusted: the worker says so
// as a failed download naming the host and the reason (within the fetch
// limits), the start button comes back, and a new start tries again.
TEST_F(PatchRoadTest, UnfetchableListsFailTheDownloadAndStartTriesAgain) {
  suite_test::TestServer untrusted(
      suite_test::TestServer::Scheme::kHttpsUntrusted);
  ASSERT_TRUE(untrusted.Start());
  PrepareInstalledGame({});
  const struct {
    std::string host;
    std::string reason;
  } kCases[] = {
      {"127.0.0.1:1", "Couldn't connect to server"},
      {untrusted.host(), "certificate"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    ASSERT_TRUE(suite_test::ChangeDemoSetting(dir(), "patchHost", c.host));
    delegate_.calls.clear();
    const std::string said = "Text 下载失败 下载列表不可用 " + c.host + "：";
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
    EXPECT_THAT(delegate_.calls[delegate_.Find(said)],
                testing::HasSubstr(c.reason));
  }
  // Nothing was applied.
  EXPECT_FALSE(fs::exists(dir() / "qv3" / suite_test::kDemoNotesFile));
  EXPECT_EQ(kInstallStatePatchPending, GetGameInstallState(4));
}

}  // namespace
}  // namespace road_test
