#include "fetra/src/http_get.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/files/file_path.h"
#include "fetra/src/fetra_test_util.h"
#include "fetra/src/list_fetch_stop.h"
#include "platform/fetch_limits.h"
#include "platform/settings.h"
#include "tests/support/wait_until.h"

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
  std::string error;
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/notgzip", true, {}, &error));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("inflate failed: incorrect header check"));
  EXPECT_EQ("inflate failed", error);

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

// An answer that is not 2xx is a failed fetch named by its status, whatever
// its body: an error page is not a list.
TEST_F(HttpGetTest, NonSuccessStatusIsAFailedFetch) {
  server().AddFile("get/list.txt", "2.0.7 pc/qvmini-2.0.7.7z 1 m x\n");
  server().SetRules(R"({"/get/gone": {"status": 503},
                      "/get/list.txt": {"status": 404,
                                        "body": "2.0.7 qvmini-2.0.7.7z 1 m x"},
                      "/get/moved": {"redirect": "/get/other"}})");
  const struct {
    const char* path;
    const char* error;
  } kCases[] = {
      {"/get/gone", "HTTP 503"},
      {"/get/list.txt", "HTTP 404"},
      {"/get/missing", "HTTP 404"},
      {"/get/moved", "HTTP 302"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_EQ("", HttpGet(base_ + c.path, false, {}, &error));
    EXPECT_EQ(c.error, error);
    EXPECT_EQ("HttpGet failed: " + base_ + c.path + " error:" + c.error + "\n",
              testing::internal::GetCapturedStderr());
  }
  std::string error = "old";
  server().AddFile("get/ok.txt", "ok");
  EXPECT_EQ("ok", HttpGet(base_ + "/get/ok.txt", false, {}, &error));
  EXPECT_EQ("", error);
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
  std::string error;
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/bomb.gz", true, {}, &error));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("inflate failed: inflated body larger than 16777216"));
  EXPECT_EQ("inflated larger than 16777216 bytes", error);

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

// The launcher's stop for the composing task ends its fetch within about a
// second (here: a server that never answers), and a stop that came before
// the composition began keeps its fetches from starting.
TEST_F(HttpGetTest, StopOfTheComposingTaskEndsTheFetch) {
  server().SetRules(R"({"/get/held": {"hold": true}})");
  const std::string url = base_ + "/get/held";
  auto count_requests = [&] {
    size_t n = 0;
    for (const std::string& line : server().Requests())
      n += line.rfind("GET /get/held", 0) == 0;
    return n;
  };
  std::string error;
  std::chrono::steady_clock::duration took{};
  {
    ListFetchStop::Composing composing(7);
    std::thread stopper([&] {
      suite_test::WaitUntil([&] { return count_requests() == 1; },
                            std::chrono::seconds(20));
      ListFetchStop::OnStopDownload(6);  // another task's stop: no effect
      ListFetchStop::OnStopDownload(7);
    });
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ("", HttpGet(url, false, {}, &error));
    testing::internal::GetCapturedStderr();
    took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_TRUE(ListFetchStop::Stopped().load());
  }
  EXPECT_EQ("stopped", error);
  EXPECT_EQ(1u, count_requests());
  // Well within the 30 s list bound: the stop came once the request was in.
  EXPECT_LT(took, std::chrono::seconds(10));

  // The composition is over: the flag is down and fetches run again.
  EXPECT_FALSE(ListFetchStop::Stopped().load());
  server().AddFile("get/ok.txt", "ok");
  EXPECT_EQ("ok", HttpGet(base_ + "/get/ok.txt", false));

  // A stop that arrived before its task composes.
  ListFetchStop::OnStopDownload(8);
  {
    ListFetchStop::Composing composing(8);
    EXPECT_EQ("", HttpGet(url, false, {}, &error));
    EXPECT_EQ("stopped", error);
  }
  EXPECT_EQ(1u, count_requests());
  server().SetRules("{}");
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
