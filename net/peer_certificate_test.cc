/*
 * Uses the local test server to check three things: with the local CA trusted, the server's
 * certificate comes back; with the system bundle, verification fails and pem is empty; and the
 * server logs no request.
 */
#include "net/peer_certificate.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_server.h"

namespace net {
namespace {

// Line breaks are removed so that the two PEM texts are compared by content alone.
std::string WithoutLineEnds(std::string text) {
  std::erase(text, '\n');
  std::erase(text, '\r');
  return text;
}

TEST(PeerCertificateTest, GivesTheServersCertificateOnlyOnceVerified) {
  suite_test::TestServer server;
  ASSERT_TRUE(server.Start());
  const suite_test::LocalCa& ca = suite_test::GetLocalCa();

  PeerCertificate trusted =
      FetchPeerCertificate(server.base_url() + "/", {ca.ca_file.string()}, 5);
  EXPECT_EQ(CURLE_OK, trusted.code) << curl_easy_strerror(trusted.code);
  EXPECT_EQ(WithoutLineEnds(suite_test::ReadFileOrEmpty(ca.cert_file)),
            WithoutLineEnds(trusted.pem));

  PeerCertificate unknown = FetchPeerCertificate(server.base_url(), {}, 5);
  EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, unknown.code);
  EXPECT_EQ("", unknown.pem);

  // Nothing was asked of the server (the refused handshake is logged, and
  // nothing more).
  for (const std::string& request : server.Requests())
    EXPECT_EQ(0u, request.rfind("HANDSHAKE-FAILED", 0)) << request;
}

}  // namespace
}  // namespace net
