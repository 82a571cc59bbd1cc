#include "fetra/src/http_get.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "base/files/file_path.h"
#include "fetra/src/fetra_test_util.h"
#include "platform/fetch_limits.h"
#include "platform/settings.h"

namespace fetra {
namespace {

using testing::HasSubstr;

class HttpGetTest : public testing::Test {
 protected:
  void SetUp() override { base_ = FetraTestServer().base_url(); }
  suite_test::TestServer& server() { return FetraTestServer(); }
  std::string base_;
};

TEST_F(HttpGetTest, PlainBodyEndsAtFirstZeroByte) {
  server().AddFile("get/plain.txt", std::string("abc\0def", 7));
  EXPECT_EQ("abc", HttpGet(base_ + "/get/plain.txt", false));
}

TEST_F(HttpGetTest, GzipBodiesAreInflatedWhole) {
  // A body larger than one 32 KiB step, with zero bytes inside.
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += std::to_string(i) + std::string(1, '\0');
  server().AddFile("get/list.gz", suite_test::Gzip(text));
  EXPECT_EQ(text, HttpGet(base_ + "/get/list.gz", true));

  // The server compressing on the fly (Content-Encoding gzip) is inflated
  // by us, not by the library.
  server().AddFile("get/served.xml", "<List/>");
  server().SetRules(R"({"/get/served.xml": {"gzip": true}})");
  EXPECT_EQ("<List/>", HttpGet(base_ + "/get/served.xml", true));

  // An output of exactly one step.
  std::string exact(32768, 'x');
  server().AddFile("get/exact.gz", suite_test::Gzip(exact));
  EXPECT_EQ(exact, HttpGet(base_ + "/get/exact.gz", true));
}

TEST_F(HttpGetTest, BadOrTruncatedGzip) {
  server().AddFile("get/empty", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/empty", true));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("inflate failed: "));

  server().AddFile("get/notgzip", "plain text");
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/notgzip", true));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("inflate failed: incorrect header check"));

  // A truncated body gives what could be inflated, without an error.
  std::string text(100000, 'q');
  for (size_t i = 0; i < text.size(); i += 7)
    text[i] = static_cast<char>('a' + i % 26);
  std::string gz = suite_test::Gzip(text);
  server().AddFile("get/cut.gz", gz.substr(0, gz.size() / 2));
  std::string got = HttpGet(base_ + "/get/cut.gz", true);
  EXPECT_FALSE(got.empty());
  EXPECT_LT(got.size(), text.size());
  EXPECT_EQ(text.substr(0, got.size()), got);
}

TEST_F(HttpGetTest, ErrorStatusBodyIsTheResult) {
  server().SetRules(R"({"/get/gone": {"status": 503}})");
  EXPECT_EQ("status 503", HttpGet(base_ + "/get/gone", false));
  EXPECT_EQ("not found", HttpGet(base_ + "/get/missing", false));
}

TEST_F(HttpGetTest, TransferFailuresGiveEmptyText) {
  // Nothing listens on port 1.
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet("https://127.0.0.1:1/x", false));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("curl_easy_perform() failed: https://127.0.0.1:1/x"
                        " error:Couldn't connect to server"));

  // A server dropping the connection mid-body.
  server().AddFile("get/drop", std::string(100000, 'd'));
  server().SetRules(R"({"/get/drop": {"drop_after": 1000}})");
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/drop", false));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("curl_easy_perform() failed: " + base_ + "/get/drop"));
}

// Bodies are capped as received and as inflated: a larger one fails the
// fetch like any other transfer failure, however much the server sends.
TEST_F(HttpGetTest, BodiesAboveTheLimitFail) {
  const size_t kMax = platform::kMaxFetchBodySize;
  server().AddFile("get/fits.txt", std::string(kMax, 'f'));
  EXPECT_EQ(kMax, HttpGet(base_ + "/get/fits.txt", false).size());
  server().AddFile("get/fits.gz", suite_test::Gzip(std::string(kMax, 'g')));
  EXPECT_EQ(kMax, HttpGet(base_ + "/get/fits.gz", true).size());

  server().AddFile("get/big.txt", std::string(kMax + 1, 'b'));
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/big.txt", false));
  EXPECT_THAT(
      testing::internal::GetCapturedStderr(),
      HasSubstr("curl_easy_perform() failed: " + base_ + "/get/big.txt"));

  // A small gzip that inflates beyond the limit.
  server().AddFile("get/bomb.gz", suite_test::Gzip(std::string(kMax + 1, 'z')));
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/bomb.gz", true));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("inflate failed: inflated body larger than 16777216"));

  // A body without end.
  server().SetRules(R"({"/get/endless": {"endless": true, "body": "0123"}})");
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/endless", false));
  EXPECT_THAT(
      testing::internal::GetCapturedStderr(),
      HasSubstr("curl_easy_perform() failed: " + base_ + "/get/endless"));
}

// The whole fetch has a time limit: a server trickling two bytes a second
// fails it when the limit is reached (a short limit here; the shipped one is
// platform::kFetchTimeLimitMs).
TEST_F(HttpGetTest, TricklingServerHitsTheTimeLimit) {
  server().SetRules(
      R"({"/get/trickle": {"endless": true, "rate": 2, "body": "ab"}})");
  platform::FetchLimits limits;
  limits.time_limit_ms = 1500;
  auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/trickle", false, limits));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("curl_easy_perform() failed: " + base_ +
                        "/get/trickle error:Timeout was reached"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HttpGetTest, OnlyHttpAndHttpsAreFetched) {
  suite_test::ScopedTempDir dir;
  suite_test::WriteFileOrDie(dir.path() / "local.txt", "local file");
  const std::string url = "file://" + (dir.path() / "local.txt").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(url, false));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("curl_easy_perform() failed: " + url));
}

TEST_F(HttpGetTest, PeerIsVerified) {
  // Without our CA the server's certificate is not trusted.
  suite_test::ScopedTempDir dir;
  suite_test::WriteFileOrDie(dir.path() / "settings.ini", "[common]\n");
  platform::SetSettingsFileForTesting(
      base::FilePath((dir.path() / "settings.ini").string()));
  server().AddFile("get/secret", "body");
  testing::internal::CaptureStderr();
  std::string got = HttpGet(base_ + "/get/secret", false);
  std::string log = testing::internal::GetCapturedStderr();
  // Back to the test settings (the same file FetraTestServer wrote).
  UseFetraTestSettings();
  EXPECT_EQ("", got);
  EXPECT_THAT(log, HasSubstr("curl_easy_perform() failed"));
}

}  // namespace
}  // namespace fetra
