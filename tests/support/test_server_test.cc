#include "tests/support/test_server.h"

#include <gtest/gtest.h>

namespace suite_test {
namespace {

// The fixture everything else relies on: real TLS with the local CA, ranges,
// error rules and the POST record, checked with the curl command-line tool.
TEST(TestServerTest, ServesRangesRulesAndRecordsPosts) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  server.AddFile("dir/file.bin", "0123456789");
  server.SetRules(R"({"/missing": {"status": 503}})");
  ScopedTempDir out;
  std::string ca = GetLocalCa().ca_file.string();
  auto file = (out.path() / "got").string();
  ASSERT_EQ(0, RunProgram({"curl", "-sf", "--cacert", ca, "-r", "2-4", "-o",
                           file, server.base_url() + "/dir/file.bin"}));
  EXPECT_EQ("234", ReadFileOrEmpty(file));
  EXPECT_NE(0, RunProgram({"curl", "-sf", "--cacert", ca, "-o", file,
                           server.base_url() + "/missing"}));
  ASSERT_EQ(0, RunProgram({"curl", "-sf", "--cacert", ca, "-o", file, "-d",
                           "{\"a\":1}", server.base_url() + "/collect"}));
  auto posts = server.Posts();
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ("/collect", posts[0].path);
  EXPECT_EQ("https", posts[0].scheme);
  EXPECT_EQ("{\"a\":1}", posts[0].body);
  EXPECT_EQ("GET /dir/file.bin bytes=2-4", server.Requests().at(0));
}

}  // namespace
}  // namespace suite_test
