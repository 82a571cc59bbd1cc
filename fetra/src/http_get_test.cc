#include "fetra/src/http_get.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files/file_path.h"
#include "fetra/src/fetra_test_util.h"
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
                        "Couldn't connect to server"));

  // A server dropping the connection mid-body.
  server().AddFile("get/drop", std::string(100000, 'd'));
  server().SetRules(R"({"/get/drop": {"drop_after": 1000}})");
  testing::internal::CaptureStderr();
  EXPECT_EQ("", HttpGet(base_ + "/get/drop", false));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("curl_easy_perform() failed: " + base_ + "/get/drop"));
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
