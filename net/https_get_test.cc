/*
 * Tests HttpsGet and the TLS policy against two local test servers: one https server with a
 * certificate from a local authority, and one plain http server. It checks that peers are verified
 * against the given CA file, that only http and https are served, that redirects never drop from
 * https to http, and that the size and time limits end a transfer.
 */
#include "net/https_get.h"

#include <gtest/gtest.h>

#include <string>

#include "net/tls_policy.h"
#include "tests/support/test_server.h"

namespace net {
namespace {

using suite_test::TestServer;

// Write callback for transfers set up outside HttpsGet. It accepts every block, so no size limit
// applies.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One transfer set up by the policy alone.
CURLcode Fetch(const std::string& url,
               const TlsSettings& tls,
               Redirects redirects,
               std::string* body) {
  // Sets only the policy's options, so redirect handling comes from the redirects argument rather
  // than from HttpsGet's fixed kNotFollowed.
  CURL* curl = curl_easy_init();
  ApplyTlsPolicy(curl, url, tls, redirects);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return code;
}

class HttpsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(plain_.Start());
    server_.AddFile("a.txt", "secure");
    plain_.AddFile("a.txt", "plain");
  }

  // Trusts the test authority's CA file. An empty TlsSettings leaves only the system authorities,
  // which fail to verify the test server.
  const TlsSettings trusted_{suite_test::GetLocalCa().ca_file.string()};
  TestServer server_;
  TestServer plain_{TestServer::Scheme::kHttp};
};

// A CA file that does not exist fails with CURLE_SSL_CACERT_BADFILE rather than falling back to
// the system bundle, while plain http needs no TLS settings at all.
TEST_F(HttpsTest, PeersAreVerifiedAndOnlyHttpSchemesServed) {
  struct Case {
    const char* name;
    std::string url;
    TlsSettings tls;
    CURLcode code;
    std::string body;
  } cases[] = {
      {"our authority", server_.base_url() + "/a.txt", trusted_, CURLE_OK,
       "secure"},
      {"system authorities only",
       server_.base_url() + "/a.txt",
       {},
       CURLE_PEER_FAILED_VERIFICATION,
       ""},
      {"an authority file that is not there",
       server_.base_url() + "/a.txt",
       {"/nonexistent/ca.pem"},
       CURLE_SSL_CACERT_BADFILE,
       ""},
      {"plain http", plain_.base_url() + "/a.txt", {}, CURLE_OK, "plain"},
      {"file", "file:///etc/hostname", trusted_, CURLE_UNSUPPORTED_PROTOCOL,
       ""},
      {"ftp", "ftp://127.0.0.1:1/a.txt", trusted_, CURLE_UNSUPPORTED_PROTOCOL,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetResult got = HttpsGet(c.url, c.tls, {.max_body_size = 1024});
    EXPECT_EQ(c.code, got.code) << curl_easy_strerror(got.code);
    EXPECT_EQ(c.body, got.body);
  }
}

// A transfer that starts on https never goes on over plain http, however
// the scheme is written; one to https is followed when redirects are.
TEST_F(HttpsTest, RedirectsNeverLeaveHttps) {
  server_.SetRules(R"({"/to-plain": {"redirect": ")" + plain_.base_url() +
                   R"(/a.txt"}, "/to-secure": {"redirect": ")" +
                   server_.base_url() + R"(/a.txt"}})");
  const std::string https_url = server_.base_url();
  // substr(5) drops the leading "https", so this address differs from https_url only in the case
  // of its scheme.
  const std::string upper_url = "HTTPS" + https_url.substr(5);
  struct Case {
    std::string url;
    Redirects redirects;
    CURLcode code;
    std::string body;
  } cases[] = {
      {https_url + "/to-plain", Redirects::kFollowed,
       CURLE_UNSUPPORTED_PROTOCOL, ""},
      {upper_url + "/to-plain", Redirects::kFollowed,
       CURLE_UNSUPPORTED_PROTOCOL, ""},
      {https_url + "/to-secure", Redirects::kFollowed, CURLE_OK, "secure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string body;
    EXPECT_EQ(c.code, Fetch(c.url, trusted_, c.redirects, &body));
    EXPECT_EQ(c.body, body);
  }
  // Not followed: the redirect answer is the result.
  GetResult got =
      HttpsGet(https_url + "/to-secure", trusted_, {.max_body_size = 1024});
  EXPECT_EQ(CURLE_OK, got.code);
  EXPECT_EQ("", got.body);
  // Nothing reached the plain server from any case, whether redirects were followed or not.
  EXPECT_TRUE(plain_.Requests().empty());
}

TEST_F(HttpsTest, LimitsEndTheTransfer) {
  // The 6 bytes of "secure" exceed the limit of 5, so the write callback refuses the block, which
  // libcurl reports as a write error.
  GetResult got =
      HttpsGet(server_.base_url() + "/a.txt", trusted_, {.max_body_size = 5});
  EXPECT_EQ(CURLE_WRITE_ERROR, got.code);
  EXPECT_TRUE(got.too_large);

  // A body that never ends stays under 1 MiB within 300 ms, so the time limit ends the transfer
  // rather than the size limit.
  server_.SetRules(
      R"({"/endless": {"endless": true, "body": "0123", "rate": 100}})");
  got = HttpsGet(server_.base_url() + "/endless", trusted_,
                 {.max_body_size = 1 << 20, .time_limit_ms = 300});
  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, got.code);
  EXPECT_FALSE(got.too_large);
}

}  // namespace
}  // namespace net
