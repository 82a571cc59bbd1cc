/*
 * Tests the address rewrite, then the cache and the fetch against a local HTTPS test server. The
 * server records each request line, so the tests can count how often a path was fetched.
 */
#include "launcher/ui/network_pic_fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "base/files/file_path.h"
#include "platform/settings.h"
#include "tests/support/test_server.h"

namespace {

TEST(NetworkPicFetchTest, HighResolutionAddress) {
  struct Case {
    const char* address;
    const char* high;
  } cases[] = {
      {"https://img.example/qv_launcher_main_bkg_new.png",
       "https://img.example/qv_launcher_main_bkg_new2.png"},
      {"https://img.example/a.png/b.png", "https://img.example/a2.png/b.png"},
      {"https://img.example/BG.PNG", "https://img.example/BG.PNG"},
      {"https://img.example/bg.jpg", "https://img.example/bg.jpg"},
      {"", ""},
  };
  // A miss prints the input address, which shows which case failed.
  for (const Case& c : cases)
    EXPECT_EQ(HighResolutionPictureAddress(c.address), c.high) << c.address;
}

// Each test gets a fresh server and a settings file whose ca_file names the local CA, so TLS to
// the test server verifies.
class NetworkPicCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    suite_test::WriteFileOrDie(
        settings_dir_.path() / "settings.ini",
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n");
    platform::SetSettingsFileForTesting(
        base::FilePath((settings_dir_.path() / "settings.ini").string()));
  }
  void TearDown() override {
    // Clearing the override keeps later tests from reading a settings file in a removed temporary
    // directory.
    platform::SetSettingsFileForTesting(base::FilePath());
  }

  int CountRequests(const std::string& path) const {
    auto requests = server_.Requests();
    return static_cast<int>(std::count_if(
        requests.begin(), requests.end(), [&](const std::string& line) {
          // The check is a starts-with test, and the trailing space requires an exact path. "GET
          // /img/bg_new.png HTTP/1.1" matches "/img/bg_new.png", but a request with a query string
          // after the path does not.
          return line.rfind("GET " + path + " ", 0) == 0;
        }));
  }

  suite_test::ScopedTempDir settings_dir_;
  suite_test::TestServer server_;
};

// 100 -> 200 -> 100 fetches each address once and decodes kept bytes.
TEST_F(NetworkPicCacheTest, EachAddressIsFetchedOnce) {
  server_.AddFile("img/bg_new.png", "standard");
  server_.AddFile("img/bg_new2.png", "high");
  NetworkPictureCache cache;
  cache.set_address(server_.base_url() + "/img/bg_new.png");
  // The first 100 fetches the standard picture and the first 200 fetches the high-resolution one.
  // The repeats must be served from the kept buffers.
  for (int scale : {100, 200, 100, 200}) {
    const PictureBytes* bytes = cache.BytesForScale(scale);
    ASSERT_NE(bytes, nullptr) << scale;
    std::string text(bytes->data.begin(), bytes->data.end());
    EXPECT_EQ(text, scale > 100 ? "high" : "standard");
    // The count tracks the bytes received, for example 8 for "standard".
    EXPECT_EQ(bytes->count, text.size());
  }
  EXPECT_EQ(CountRequests("/img/bg_new.png"), 1);
  EXPECT_EQ(CountRequests("/img/bg_new2.png"), 1);
}

// Capitals are not changed: the same file serves both scales.
TEST_F(NetworkPicCacheTest, CapitalExtensionFetchesTheSameFile) {
  server_.AddFile("BG.PNG", "one");
  NetworkPictureCache cache;
  cache.set_address(server_.base_url() + "/BG.PNG");
  ASSERT_NE(cache.BytesForScale(100), nullptr);
  ASSERT_NE(cache.BytesForScale(200), nullptr);
  // "/BG.PNG" has no lowercase ".png", so both buffers fetch the same path, which makes two
  // requests.
  EXPECT_EQ(CountRequests("/BG.PNG"), 2);
}

// An error status is a body (it fails later, at decoding); a refused TLS
// peer, a dead server and a server that never answers give nothing and
// leave the buffer empty, so a later load tries again.
TEST_F(NetworkPicCacheTest, FailuresKeepNothing) {
  // The 404 has a body to return, and "/slow.png" waits 30 s, longer than the 5 s transfer limit.
  server_.SetRules(R"({"/missing.png": {"status": 404,
                       "body": "<html>not here</html>"},
                       "/slow.png": {"delay_ms": 30000}})");
  PictureBytes bytes;
  EXPECT_TRUE(FetchUrlToMemory(server_.base_url() + "/missing.png", &bytes));
  EXPECT_EQ(std::string(bytes.data.begin(), bytes.data.end()),
            "<html>not here</html>");

  auto started = std::chrono::steady_clock::now();
  PictureBytes slow;
  EXPECT_FALSE(FetchUrlToMemory(server_.base_url() + "/slow.png", &slow));
  EXPECT_EQ(slow.count, 0u);
  EXPECT_TRUE(slow.data.empty());
  // The bound is 4 × 5 = 20 s, which leaves slack over the limit yet stays well under the server's
  // 30 s delay.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(4 * kPictureTransferTimeoutSeconds));

  server_.AddFile("pic.png", "bytes");
  // With no ca_file setting, the local CA is not named, and the test server's certificate is
  // refused.
  platform::SetSettingsFileForTesting(base::FilePath("/nonexistent/x.ini"));
  PictureBytes untrusted;
  EXPECT_FALSE(FetchUrlToMemory(server_.base_url() + "/pic.png", &untrusted));
  EXPECT_EQ(untrusted.count, 0u);

  // The base address is saved before stopping, so the fetch targets a port that no longer answers.
  std::string dead = server_.base_url();
  server_.Stop();
  NetworkPictureCache cache;
  cache.set_address(dead + "/pic.png");
  EXPECT_EQ(cache.BytesForScale(100), nullptr);
}

}  // namespace
