// launcher.exe itself on the road: started with auto_start_download in an
// installed launcher directory, it downloads and unpacks the demo game,
// marks it finished and starts it; started again with open_patch_module it
// applies both patches and starts the game again.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/demo_content.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using suite_test::ReadFileOrEmpty;

TEST(LauncherRoadTest, InstallsThenPatchesAndStartsTheGame) {
  // The main window needs a display.
  suite_test::XDisplay display;
  ASSERT_TRUE(display.Start());
  suite_test::TestServer server;
  ASSERT_TRUE(server.Start());
  suite_test::DemoContent content;
  std::string error;
  suite_test::ScopedTempDir dir;
  ASSERT_TRUE(
      suite_test::SetUpDemoWorld(server, dir.path(), {}, "", &content, &error))
      << error;
  // The launcher's desktop shortcut and local data go to a home of its own.
  const fs::path home = dir.path() / "home";
  suite_test::UseOwnHome(home);
  const std::string launcher = (dir.path() / "launcher.exe").string();
  const fs::path marker = dir.path() / "qv3" / suite_test::kDemoMarkerFile;

  // State 1: the whole road, then the game.
  ASSERT_EQ(0, suite_test::RunProgram({launcher, "--auto_start_download"}, 60,
                                      dir.path()));
  EXPECT_EQ("launched\n", ReadFileOrEmpty(marker));
  EXPECT_EQ("Finish", ReadFileOrEmpty(dir.path() / "state.data"));
  EXPECT_FALSE(fs::exists(dir.path() / "temp_download"));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.0", content.update_list_url),
            ReadFileOrEmpty(dir.path() / "qv3/update.ini"));
  // In state 3 the desktop shortcut leads to the game's starter.
  EXPECT_NE(std::string::npos,
            ReadFileOrEmpty(home / "Desktop/Veldra3.desktop")
                .find((dir.path() / "qv3/launch.exe").string()));

  // State 2: both patches, then the game again.
  fs::remove(marker);
  ASSERT_EQ(0, suite_test::RunProgram(
                   {launcher, "--auto_start_download", "--open_patch_module"},
                   60, dir.path()));
  EXPECT_EQ("launched\n", ReadFileOrEmpty(marker));
  EXPECT_EQ(suite_test::DemoUpdateIni("1.0.2", content.update_list_url),
            ReadFileOrEmpty(dir.path() / "qv3/update.ini"));
  EXPECT_EQ("version 1.0.2\n",
            ReadFileOrEmpty(dir.path() / "qv3" / suite_test::kDemoNotesFile));

  // The usage reports reached the collector over HTTPS.
  bool saw_report = false;
  for (const auto& post : server.Posts())
    saw_report |= post.path == "/report" && post.scheme == "https";
  EXPECT_TRUE(saw_report);
}

}  // namespace
