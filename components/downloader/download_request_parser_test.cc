/*
 * Tests the request parser through four calls. ReadCommand turns JSON text into a command whose
 * method the tests read, and ParseDownloadRequest fills a DownloadRequest from that command or
 * returns false with an error. ResolveEntryPath keeps an entry's path below the root folder, and
 * EscapeUrlPath percent-encodes a URL path. A fault in the request as a whole fails the parse. A
 * fault in one entry only sets that entry's `error`, and the other entries are still parsed.
 */
#include "components/downloader/download_request_parser.h"

#include <gtest/gtest.h>

namespace cv_paxkit {
namespace {

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so the expectation at the end passes
// only if sizes are read as integers and not as doubles.
TEST(DownloadRequestTest, ReadsTheComposedRequest) {
  // The request as the worker composes it: header values are texts, sizes
  // and ranges bare integers, and sizes above 4 GiB are exact.
  const std::string json =
      "{\n      \"methodId\":\"download\",\n      \"projectid\":\"qv2\",\n"
      "      \"downloadid\":\"1700000000000\",\n      \"logopen\":\"false\",\n"
      "      \"threadnum\":\"4\",\n      \"type\":\"patch\",\n"
      "      \"rootpath\":\"/tmp/dl\",\n"
      "      \"rooturl\":\"https://127.0.0.1:1/cdn/\",\n"
      "      \"chf\":\"md5\",\n      \"downfile\":[\n       "
      "{\"targeturl\":\"a.bin\", \"filepath\":\"a.bin\", "
      "\"size\":9007199254740993, \"hash\":\"00\"},"
      "{\"targeturl\":\"b.bin\", \"filepath\":\"b.bin.2\", \"first\":100, "
      "\"last\":250, \"hash\":\"11\"}] }";
  EXPECT_EQ("download", ReadCommand(json).method);
  DownloadRequest request;
  std::string error;
  ASSERT_TRUE(ParseDownloadRequest(ReadCommand(json), &request, &error))
      << error;
  EXPECT_EQ(4, request.threadnum);
  EXPECT_EQ("/tmp/dl", request.rootpath);
  EXPECT_EQ("https://127.0.0.1:1/cdn/", request.rooturl);
  ASSERT_EQ(2u, request.entries.size());
  EXPECT_FALSE(request.entries[0].is_part);
  EXPECT_EQ(9007199254740993LL, request.entries[0].expected_size);
  EXPECT_TRUE(request.entries[1].is_part);
  EXPECT_EQ(100, request.entries[1].first);
  EXPECT_EQ(250, request.entries[1].last);
  // For a part the expected size is last - first (250 - 100 = 150), so `last` is exclusive.
  EXPECT_EQ(150, request.entries[1].expected_size);
  EXPECT_EQ("", request.entries[1].error);
}

TEST(DownloadRequestTest, BadRequestsAndEntries) {
  DownloadRequest request;
  std::string error;
  // Each text fails the whole request, so the loop expects false and a non-empty error for every
  // one.
  const char* kBad[] = {
      "not json",
      "{\"methodId\":\"download\"}",
      "{\"rootpath\":\"/r\",\"rooturl\":\"ftp://x/\",\"downfile\":[]}",
      // One entry split over two lines.
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
      "{\"rootpath\":\"/r\",\"rooturl\":\"https://x/\",\"chf\":\"sha1\","
      "\"downfile\":[]}",
      "{\"rootpath\":\"/r\",\"rooturl\":\"https://x/\"}",
  };
  for (const char* text : kBad) {
    error.clear();
    EXPECT_FALSE(ParseDownloadRequest(ReadCommand(text), &request, &error))
        << text;
    EXPECT_FALSE(error.empty());
  }
  // The request itself is accepted even though each of its entries is faulty. The faults are a
  // path that climbs above the root, first 5 past last 4, a missing hash, and a size that is not a
  // number.
  ASSERT_TRUE(ParseDownloadRequest(
      ReadCommand(
          "{\"rootpath\":\"/r\",\"rooturl\":\"https://x/\",\"threadnum\":99,"
          "\"downfile\":[{\"targeturl\":\"a\",\"filepath\":\"../"
          "a\",\"hash\":\"0\"},"
          "{\"targeturl\":\"a\",\"filepath\":\"a\",\"first\":5,\"last\":4,"
          "\"hash\":\"0\"},{\"targeturl\":\"a\",\"filepath\":\"a\"},"
          "{\"targeturl\":\"a\",\"filepath\":\"a\",\"size\":\"x\",\"hash\":"
          "\"0\"}]"
          "}"),
      &request, &error));
  EXPECT_EQ(4, request.threadnum);  // Out of range: the default.
  ASSERT_EQ(4u, request.entries.size());
  EXPECT_NE("", request.entries[0].error);
  EXPECT_NE("", request.entries[1].error);
  EXPECT_NE("", request.entries[2].error);
  EXPECT_EQ("bad size \"x\" for a", request.entries[3].error);
  // A top-level array or text that is not JSON yields an empty method and no failure.
  EXPECT_EQ("", ReadCommand("[1]").method);
  EXPECT_EQ("", ReadCommand("not json").method);
}

// Shows that a size may be a bare integer or a string of plain digits, from 0 up to the int64_t
// maximum, and that an absent size is read as -1. Negative values, values past the int64_t
// maximum, fractions, spaces, a plus sign, an empty string and null each refuse only that entry.
TEST(DownloadRequestTest, SizesMustBeByteCounts) {
  const struct {
    const char* size;  // JSON text; null: absent.
    int64_t expected;  // -2: the entry is refused.
  } kCases[] = {
      {nullptr, -1},
      {"0", 0},
      {"7", 7},
      {"\"7\"", 7},
      {"9223372036854775807", 9223372036854775807LL},
      {"-1", -2},
      {"\"-5\"", -2},
      {"9223372036854775808", -2},
      {"18446744073709551615", -2},
      {"\"99999999999999999999\"", -2},
      {"1.5", -2},
      {"\" 7\"", -2},
      {"\"+7\"", -2},
      {"\"\"", -2},
      {"null", -2},
  };
  for (const auto& c : kCases) {
    // Builds one entry and leaves out "size" when the case has none.
    std::string entry = "{\"targeturl\":\"a\",\"filepath\":\"a\",";
    if (c.size)
      entry += std::string("\"size\":") + c.size + ",";
    entry += "\"hash\":\"0\"}";
    DownloadRequest request;
    std::string error;
    ASSERT_TRUE(ParseDownloadRequest(
        ReadCommand(
            "{\"rootpath\":\"/r\",\"rooturl\":\"https://x/\",\"downfile\":[" +
            entry + "]}"),
        &request, &error))
        << error;
    ASSERT_EQ(1u, request.entries.size());
    const DownloadEntry& e = request.entries[0];
    // A refused size still parses the request, and the entry's error begins with "bad size ".
    if (c.expected == -2) {
      EXPECT_EQ(0u, e.error.find("bad size ")) << c.size << ": " << e.error;
    } else {
      EXPECT_EQ("", e.error) << c.size;
      EXPECT_EQ(c.expected, e.expected_size) << (c.size ? c.size : "absent");
    }
  }
}

// Backslashes count as slashes and repeated slashes are merged. A path is refused when it is empty
// or absolute, has a drive prefix, has a "." or ".." component, or ends in a separator. "a..b"
// passes because only whole ".." components are refused.
TEST(DownloadRequestTest, EntryPathsStayBelowTheRoot) {
  struct {
    const char* filepath;
    const char* resolved;  // Null: refused.
  } kCases[] = {
      {"a.bin", "/root/dl/a.bin"},
      {"sub/dir/a.bin", "/root/dl/sub/dir/a.bin"},
      {"sub\\a.bin", "/root/dl/sub/a.bin"},
      {"a//b", "/root/dl/a/b"},
      {"a..b", "/root/dl/a..b"},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"\\x", nullptr},
      {"C:\\x", nullptr},
      {"../x", nullptr},
      {"a/../../x", nullptr},
      {"a\\..\\x", nullptr},
      {"./", nullptr},
      // A name of a folder, or a file by another spelling than its own.
      {"data/", nullptr},
      {"data\\", nullptr},
      {"data/.", nullptr},
      {"./data", nullptr},
      {"a/./b", nullptr},
  };
  for (const auto& c : kCases) {
    std::string resolved, error;
    bool ok = ResolveEntryPath("/root/dl/", c.filepath, &resolved, &error);
    if (c.resolved) {
      EXPECT_TRUE(ok) << c.filepath << ": " << error;
      EXPECT_EQ(c.resolved, resolved);
    } else {
      EXPECT_FALSE(ok) << c.filepath;
      // The error names the refused filepath.
      EXPECT_NE(std::string::npos, error.find(c.filepath)) << error;
    }
  }
}

TEST(DownloadRequestTest, EscapeUrlPath) {
  // Letters, digits, '-', '_', '.' and '/' pass unchanged.
  EXPECT_EQ("dir/a-b_c.7z", EscapeUrlPath("dir/a-b_c.7z"));
  // Every other byte becomes %XX, one escape for each byte of a multi-byte UTF-8 character.
  EXPECT_EQ("a%20b%3F%23%5C%E4%B8%AD", EscapeUrlPath("a b?#\\\xE4\xB8\xAD"));
  // A '%' is passed through unchanged, so text that is already escaped is not escaped twice.
  EXPECT_EQ("a%2Fb", EscapeUrlPath("a%2Fb"));
}

}  // namespace
}  // namespace cv_paxkit
