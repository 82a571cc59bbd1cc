// launcher.exe started with open_patch_module while its update-list hosts
// accept and never answer, or trickle their answer: the game of an
// installed, finished game root starts soon, the list being asked once per
// address, and the launcher says why it got no list.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/demo_content.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;

// The game: leaves a marker beside itself and ends.
constexpr char kGameScript[] =
    "#!/bin/sh\n"
    "echo launched > \"$(dirname \"$0\")/launched.txt\"\n";

// What the player sees must come within this, whatever the list hosts do.
constexpr std::chrono::seconds kShownWithin(20);

class PatchSwitchStartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Start());
    ASSERT_TRUE(server_.Start());
    // The game's desktop shortcut goes to a home of the test's own.
    suite_test::UseOwnHome(temp_.path() / "home");
    server_.SetRules(R"({"/held.txt": {"hold": true},
                        "/trickle.txt": {"endless": true, "rate": 1,
                                         "body": "9.0.0 a\n"}})");
  }
  void TearDown() override { server_.SetRules("{}"); }

  // An installed launcher folder whose game is ready but for the list.
  fs::path LayOut(const std::string& name,
                  const std::vector<std::string>& list_paths) {
    fs::path dir = temp_.path() / name;
    suite_test::LayOutLauncherDir(
        dir, "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
                 "\n[reporter]\nstatisticsHost=" + server_.host() + "\n");
    std::string ini = "[Setting]\r\nVersion=1.0.0\r\n";
    for (size_t i = 0; i < list_paths.size(); ++i) {
      ini += i == 0 ? "UpdateURL" : "UpdateURL" + std::to_string(i + 1);
      ini += "=" + server_.base_url() + list_paths[i] + "\r\n";
    }
    suite_test::WriteFileOrDie(dir / "qv3/update.ini", ini);
    suite_test::WriteFileOrDie(dir / "qv3/launch.exe", kGameScript);
    fs::permissions(dir / "qv3/launch.exe", fs::perms::owner_all);
    suite_test::WriteFileOrDie(dir / "state.data", "Finish");
    return dir;
  }

  size_t RequestsFor(const std::string& path) const {
    size_t count = 0;
    for (const std::string& line : server_.Requests())
      count += line.rfind("GET " + path + " ", 0) == 0;
    return count;
  }

  suite_test::XDisplay display_;
  suite_test::TestServer server_;
  suite_test::ScopedTempDir temp_;
};

TEST_F(PatchSwitchStartTest, SilentListHostsDoNotHoldTheGame) {
  const struct {
    const char* name;
    std::vector<std::string> paths;
  } kCases[] = {
      {"never answers", {"/held.txt"}},
      {"trickles, then never answers", {"/trickle.txt", "/held.txt"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = LayOut(std::string("L") + c.paths[0].substr(1, 4) +
                                    std::to_string(c.paths.size()),
                                c.paths);
    const fs::path err = dir / "launcher.err";
    std::vector<size_t> asked_before;
    for (const std::string& path : c.paths)
      asked_before.push_back(RequestsFor(path));
    suite_test::ChildProgram launcher(
        {(dir / "launcher.exe").string(), "--open_patch_module"},
        {.working_dir = "/", .stderr_file = err});
    ASSERT_TRUE(launcher.started());
    const bool launched = suite_test::WaitUntil(
        [&] { return fs::exists(dir / "qv3/launched.txt"); }, kShownWithin);
    const std::string errors = suite_test::ReadFileOrEmpty(err);
    if (!launched) {
      ADD_FAILURE() << "no game within " << kShownWithin.count() << " s\n"
                    << errors;
      continue;  // the launcher is killed with its object
    }
    EXPECT_EQ(0, launcher.WaitForExit(std::chrono::seconds(30)).value_or(-1))
        << suite_test::ReadFileOrEmpty(err);
    for (size_t i = 0; i < c.paths.size(); ++i) {
      const std::string& path = c.paths[i];
      EXPECT_EQ(asked_before[i] + 1, RequestsFor(path)) << path;
      EXPECT_NE(std::string::npos,
                suite_test::ReadFileOrEmpty(err).find(
                    "curl_easy_perform() failed: " + server_.base_url() + path +
                    " error:Timeout was reached\n"))
          << suite_test::ReadFileOrEmpty(err);
    }
  }
}

}  // namespace
