// launcher.exe's main window when the road does not end in the game: a
// patch that does not apply stays on offer and the start button tries it
// again; a game that cannot be started is said in a box before the
// launcher ends.

#include "tests/launcher_window/launcher_window_fixture.h"

namespace launcher_window_test {
namespace {

// Clicks the OK button of a toolkit message box, at its lower right.
void ClickToolkitBoxOk(const std::string& box) {
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(box, &x, &y, &w, &h));
  suite_test::ClickInWindow(box, w - 61, h - 32);
}

// Clicks the OK button of the system's box: its one button, along the
// bottom.
void ClickSystemBoxOk(const std::string& box) {
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(box, &x, &y, &w, &h));
  suite_test::ClickInWindow(box, w / 2, h - 20);
}

using LauncherPatchWindowTest = LauncherWindowTest;

TEST_F(LauncherPatchWindowTest, FailedPatchStaysOnOfferAndTheButtonTriesAgain) {
  ASSERT_TRUE(display_.Start());
  suite_test::DemoContentOptions options;
  options.failing_first_patch = true;
  Prepare(options);
  suite_test::InstallDemoGame(dir_.path(), content_);
  const fs::path update_ini = dir_.path() / "qv3/update.ini";
  const std::string installed = ReadFileOrEmpty(update_ini);

  Launcher launcher(dir_.path(), {"--open_patch_module"});
  const std::string id = suite_test::WaitForWindow("Veldra3");
  ASSERT_FALSE(id.empty()) << Log();
  CloseNoticeDialog();
  ASSERT_TRUE(PressStartUntil([] { return suite_test::WindowShown("提示"); }))
      << Log();
  const std::string box = suite_test::WaitForWindow("提示");
  ASSERT_FALSE(box.empty()) << Log();
  Shot(box, "patch_failed_box");
  ClickToolkitBoxOk(box);
  ASSERT_TRUE(suite_test::WaitForWindowGone("提示")) << Log();

  // The set stopped at the failed patch: the game keeps its version, and
  // the window waits at the patch state's start button.
  EXPECT_TRUE(launcher.Running());
  EXPECT_EQ(installed, ReadFileOrEmpty(update_ini));
  EXPECT_FALSE(fs::exists(Marker()));
  Shot(id, "patch_failed_state2_again");

  // The server publishes a sound patch: the start button applies the set
  // and the game starts.
  suite_test::DemoContentOptions fixed;
  fixed.host = server_.host();
  suite_test::WriteDemoPatches(server_.root(), fixed, content_);
  EXPECT_TRUE(PressStartUntil([&] { return !launcher.Running(); })) << Log();
  EXPECT_EQ(0, launcher.Wait(milliseconds(90000))) << Log();
  EXPECT_EQ("launched\n", ReadFileOrEmpty(Marker()));
  EXPECT_EQ("version 1.0.2\n",
            ReadFileOrEmpty(dir_.path() / "qv3" / suite_test::kDemoNotesFile));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.2", content_.update_list_url),
            ReadFileOrEmpty(update_ini));
}

// The game is ready, so the launcher starts it at once; when the system
// cannot run it, its box names the game and the reason, and once answered
// the launcher ends as after the game.
TEST_F(LauncherPatchWindowTest, GameThatCannotStartIsSaidInABox) {
  ASSERT_TRUE(display_.Start());
  Prepare();
  const struct {
    const char* name;
    const char* script;
    fs::perms perms;
  } kCases[] = {
      {"not_executable", "#!/bin/sh\necho launched > launched.txt\n",
       fs::perms::owner_read | fs::perms::owner_write},
      {"no_interpreter", "#!/no/such/interpreter\n", fs::perms::owner_all},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    suite_test::InstallDemoGame(dir_.path(), content_);
    const fs::path game = dir_.path() / "qv3/launch.exe";
    suite_test::WriteFileOrDie(game, c.script);
    fs::permissions(game, c.perms);
    const size_t logged = Log().size();

    Launcher launcher(dir_.path(), {});
    const std::string box =
        suite_test::WaitForWindow("提示", std::chrono::seconds(60));
    ASSERT_FALSE(box.empty()) << Log();
    Shot(box, std::string("game_start_failed_") + c.name);
    EXPECT_TRUE(launcher.Running());
    ClickSystemBoxOk(box);
    EXPECT_EQ(0, launcher.Wait(milliseconds(30000))) << Log();
    EXPECT_TRUE(suite_test::WaitForWindowGone("提示"));
    EXPECT_NE(std::string::npos,
              Log().find("cannot start " + game.string(), logged))
        << Log();
    EXPECT_FALSE(fs::exists(Marker()));
  }
}

}  // namespace
}  // namespace launcher_window_test
