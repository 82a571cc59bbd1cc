// The update list over real HTTPS: FetchUrlText and the pending-patch list
// against a local server whose CA is given through settings.ini.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "launcher/install_state.h"
#include "launcher/launcher_test_util.h"
#include "launcher/update_config.h"
#include "launcher/url_fetch.h"
#include "platform/fetch_limits.h"
#include "platform/settings.h"
#include "tests/support/test_server.h"

namespace {

class UpdateListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    launcher_.Write("settings.ini",
                    "[common]\nca_file=" +
                        suite_test::GetLocalCa().ca_file.string() + "\n");
    platform::SetSettingsFileForTesting(
        base::FilePath((launcher_.dir() / "settings.ini").string()));
  }

  std::string Url(const std::string& path) const {
    return server_.base_url() + path;
  }
  // An address where nothing listens.
  static std::string DeadUrl() { return "https://127.0.0.1:1/list.txt"; }

  void WriteUpdateIni(const std::string& version,
                      const std::vector<std::string>& urls) {
    std::string text = "[Setting]\r\nVersion=" + version + "\r\n";
    for (size_t i = 0; i < urls.size(); ++i) {
      text += i == 0 ? "UpdateURL" : "UpdateURL" + std::to_string(i + 1);
      text += "=" + urls[i] + "\r\n";
    }
    launcher_.Write("qv3/update.ini", text);
  }

  size_t RequestsFor(const std::string& path) const {
    size_t count = 0;
    for (const std::string& line : server_.Requests())
      count += line.rfind("GET " + path, 0) == 0;
    return count;
  }

  ScopedLauncherDir launcher_;
  suite_test::TestServer server_;
};

TEST_F(UpdateListTest, FetchUrlText) {
  server_.AddFile("list.txt", "1.0.1 a\r\n");
  EXPECT_EQ("1.0.1 a\r\n", FetchUrlText(Url("/list.txt")));
  // Every status is a body; text after a NUL byte is dropped.
  EXPECT_EQ("not found", FetchUrlText(Url("/missing.txt")));
  server_.AddFile("nul.txt", std::string("2.0 b\n\0"
                                         "3.0 c\n",
                                         13));
  EXPECT_EQ("2.0 b\n", FetchUrlText(Url("/nul.txt")));
  // Bytes that are not UTF-8 come back as they are.
  server_.AddFile("bytes.txt", "\xC3\x28 \xFF\n");
  EXPECT_EQ("\xC3\x28 \xFF\n", FetchUrlText(Url("/bytes.txt")));

  testing::internal::CaptureStderr();
  EXPECT_EQ("", FetchUrlText(DeadUrl()));
  EXPECT_EQ("curl_easy_perform() failed: " + DeadUrl() +
                " error:Couldn't connect to server\n",
            testing::internal::GetCapturedStderr());
}

TEST_F(UpdateListTest, VerifiesTheServer) {
  server_.AddFile("list.txt", "1.0.1 a\r\n");
  // Without the local CA the server's certificate is refused.
  launcher_.Write("settings.ini", "[common]\nca_file=\n");
  platform::SetSettingsFileForTesting(
      base::FilePath((launcher_.dir() / "settings.ini").string()));
  testing::internal::CaptureStderr();
  EXPECT_EQ("", FetchUrlText(Url("/list.txt")));
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find(
                "curl_easy_perform() failed: " + Url("/list.txt") + " error:"));
}

TEST_F(UpdateListTest, LargeBodyIsCapped) {
  server_.AddFile("huge.txt", std::string(kMaxFetchBodySize + 4096, '1'));
  testing::internal::CaptureStderr();
  EXPECT_EQ("", FetchUrlText(Url("/huge.txt")));
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, errors.find("is larger than 16777216 bytes"));
  EXPECT_NE(std::string::npos,
            errors.find("curl_easy_perform() failed: " + Url("/huge.txt")));

  server_.AddFile("fits.txt", std::string(kMaxFetchBodySize, '2'));
  EXPECT_EQ(kMaxFetchBodySize, FetchUrlText(Url("/fits.txt")).size());
}

// The whole fetch has a time limit (a short one here; the shipped one is
// platform::kFetchTimeLimitMs): a server that answers late or trickles its
// body two bytes a second fails it; a file:// address is not fetched at all.
TEST_F(UpdateListTest, SlowServersHitTheTimeLimitAndOnlyHttpIsFetched) {
  platform::FetchLimits limits;
  limits.time_limit_ms = 1500;
  server_.SetRules(R"({"/slow.txt": {"delay_ms": 20000},
                      "/trickle.txt": {"endless": true, "rate": 2,
                                       "body": "1.0 a\n"}})");
  server_.AddFile("slow.txt", "1.0 a\n");
  for (const char* path : {"/slow.txt", "/trickle.txt"}) {
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ("", FetchUrlText(Url(path), limits));
    EXPECT_EQ("curl_easy_perform() failed: " + Url(path) +
                  " error:Timeout was reached\n",
              testing::internal::GetCapturedStderr());
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(10));
  }

  launcher_.Write("local.txt", "1.0 a\n");
  const std::string url = "file://" + (launcher_.dir() / "local.txt").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ("", FetchUrlText(url));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                   "curl_easy_perform() failed: " + url));
}

TEST_F(UpdateListTest, SixLineListGivesPatchState) {
  server_.AddFile("list.txt",
                  "1.0.1 a\r\n#1.0.2 b\r\n1.0.3\r\n1.0.4 x y\r\n0.9.9 c\r\n"
                  "1.0.5\tz\r\n");
  WriteUpdateIni("1.0.0", {Url("/list.txt")});
  launcher_.Write("qv3/launch.exe", "game");
  MarkInstallFinished();
  launcher_.SetSwitches({"--open_patch_module"});
  EXPECT_EQ(std::vector<std::string>{"1.0.1"}, GetPendingPatchVersions(true));
  EXPECT_EQ(2, GetGameInstallState(4));
  // A non-empty cache is used without a request.
  EXPECT_EQ(2, GetGameInstallState(4));
  EXPECT_EQ(1u, RequestsFor("/list.txt"));
}

TEST_F(UpdateListTest, AddressesInOrder) {
  server_.AddFile("empty.txt", "");
  server_.AddFile("list.txt", "1.2.* x\n1.1.9 y\n");
  WriteUpdateIni("1.1.9", {DeadUrl(), Url("/empty.txt"), Url("/list.txt"),
                           Url("/never.txt")});
  testing::internal::CaptureStderr();
  EXPECT_EQ(std::vector<std::string>{"1.2.*"}, GetPendingPatchVersions(true));
  EXPECT_EQ("curl_easy_perform() failed: " + DeadUrl() +
                " error:Couldn't connect to server\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(1u, RequestsFor("/empty.txt"));
  EXPECT_EQ(0u, RequestsFor("/never.txt"));

  // 1.2.5 is not lower than "1.2.*": nothing pending, and the empty result
  // stands until a refresh.
  WriteUpdateIni("1.2.5", {Url("/list.txt")});
  EXPECT_TRUE(GetPendingPatchVersions(true).empty());
  EXPECT_TRUE(GetPendingPatchVersions(false).empty());
  EXPECT_EQ(2u, RequestsFor("/list.txt"));
  RefreshUpdateCaches();
  EXPECT_EQ(3u, RequestsFor("/list.txt"));
}

// List hosts that accept and never answer, or trickle their answer, hold
// the install state for at most the update list's time budget, once: the
// failure is remembered as a result is, and logged with address and reason.
TEST_F(UpdateListTest, SilentListHostsAreAskedOnceWithinTheBudget) {
  server_.SetRules(R"({"/held.txt": {"hold": true},
                      "/trickle.txt": {"endless": true, "rate": 1,
                                       "body": "1.0.1 a\n"}})");
  WriteUpdateIni("1.0.0", {Url("/held.txt"), Url("/trickle.txt")});
  launcher_.Write("qv3/launch.exe", "game");
  MarkInstallFinished();
  launcher_.SetSwitches({"--open_patch_module"});
  const auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  EXPECT_EQ(3, GetGameInstallState(4));
  EXPECT_EQ(3, GetGameInstallState(4));
  const std::string errors = testing::internal::GetCapturedStderr();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(platform::kUpdateListTimeBudgetMs +
                                            5000));
  EXPECT_EQ(1u, RequestsFor("/held.txt"));
  EXPECT_EQ(1u, RequestsFor("/trickle.txt"));
  for (const char* path : {"/held.txt", "/trickle.txt"}) {
    EXPECT_NE(std::string::npos,
              errors.find("curl_easy_perform() failed: " + Url(path) +
                          " error:Timeout was reached\n"))
        << errors;
  }
  server_.SetRules("{}");  // lets the held answer go
}

TEST_F(UpdateListTest, FirstNonEmptyBodyDecidesEvenWithoutVersions) {
  server_.AddFile("junk.txt", "<html>\xFF\xFE junk</html>\n# 1.0 x\n");
  server_.AddFile("list.txt", "9.0 x\n");
  WriteUpdateIni("1.0", {Url("/junk.txt"), Url("/list.txt")});
  EXPECT_TRUE(GetPendingPatchVersions(true).empty());
  EXPECT_EQ(0u, RequestsFor("/list.txt"));

  // update_pre.ini without addresses: no request at all.
  launcher_.Write("qv3/update_pre.ini", "[Setting]\n");
  EXPECT_TRUE(GetPendingPatchVersions(true).empty());
  EXPECT_EQ(1u, RequestsFor("/junk.txt"));
}

TEST_F(UpdateListTest, RefreshAfterPatching) {
  server_.AddFile("list.txt", "1.0.1 a\n1.0.2 b\n");
  WriteUpdateIni("1.0.0", {Url("/list.txt")});
  EXPECT_EQ((std::vector<std::string>{"1.0.1", "1.0.2"}),
            GetPendingPatchVersions(false));
  WriteUpdateIni("1.0.1", {Url("/list.txt")});
  EXPECT_EQ(2u, GetPendingPatchVersions(false).size());  // cached
  RefreshUpdateCaches();
  EXPECT_EQ(std::vector<std::string>{"1.0.2"}, GetPendingPatchVersions(false));
  EXPECT_EQ("1.0.1", GetInstalledVersion(false).GetString());
}

}  // namespace
