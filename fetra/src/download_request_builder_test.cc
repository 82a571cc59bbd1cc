/*
 * Checks the request builder end to end: the exact bytes of header and entries, that inserted
 * values stay inside their JSON strings, how chunks join, the keep-older table, and composition
 * against a test HTTPS server that serves the lists. DownloadRequestTest resets the
 * FetraDownloadConfig singleton around every test and sets a fixed download id and root path,
 * because the builders read that shared state. ComposeTest adds the shared test server, a scoped
 * working directory where bag version files are written, and a recording delegate that collects
 * version reports.
 */
#include "fetra/src/download_request_builder.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fetra/src/fetra_download_config.h"
#include "fetra/src/fetra_test_util.h"
#include "fetra/src/json_values.h"
#include "platform/fetch_limits.h"

namespace fetra {
namespace {

// Expected header text, typed out by hand so that any change to kRequestHeader shows up as a
// failure. threadnum is fixed at "4", so every caller relies on the reset configuration giving
// that value.
std::string Header(const std::string& downloadid,
                   const std::string& logopen,
                   const std::string& rootpath,
                   const std::string& rooturl) {
  return "{\n"
         "      \"methodId\":\"download\",\n"
         "      \"projectid\":\"qv2\",\n"
         "      \"downloadid\":\"" +
         downloadid +
         "\",\n"
         "      \"logopen\":\"" +
         logopen +
         "\",\n"
         "      \"threadnum\":\"4\",\n"
         "      \"type\":\"patch\",\n"
         "      \"rootpath\":\"" +
         rootpath +
         "\",\n"
         "      \"rooturl\":\"" +
         rooturl +
         "\",\n"
         "      \"chf\":\"md5\",\n"
         "      \"downfile\":[\n"
         "       ";
}

// A minimal server list: the CDN base goes in the Http element's url, and the file list name goes
// in the File element's name.
std::string ServerList(const std::string& cdn, const std::string& name) {
  return "<List><Server><Http url=\"" + cdn +
         "\"/></Server><Exist><File name=\"" + name + "\"/></Exist></List>";
}

class DownloadRequestTest : public testing::Test {
 protected:
  // Resetting first keeps a field changed by an earlier test from leaking in. The root path holds
  // backslashes, so every expected header shows them doubled.
  void SetUp() override {
    FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
    config->ResetForTesting();
    config->downloadid = 1234567890123;
    config->rootpath = "D:\\qv\\download";
  }
  // The reset is repeated afterwards because the singleton outlives the fixture.
  void TearDown() override {
    FetraDownloadConfig::GetInstance()->ResetForTesting();
  }
  FetraDownloadConfig* config() { return FetraDownloadConfig::GetInstance(); }
};

TEST_F(DownloadRequestTest, HeaderBytes) {
  // The defaults give logopen "false". A negative download id is written as "-5" inside the
  // string, and a path without backslashes is copied as is.
  EXPECT_EQ(Header("1234567890123", "false", "D:\\\\qv\\\\download",
                   "https://cdn/qv/"),
            FillRequestHeader("https://cdn/qv/"));
  config()->downloadid = -5;
  config()->logopen = true;
  config()->rootpath = "/home/u/qv";
  EXPECT_EQ(Header("-5", "true", "/home/u/qv", "u"), FillRequestHeader("u"));
}

TEST_F(DownloadRequestTest, InsertedValuesCannotChangeTheStructure) {
  // A root path holding a placeholder and a quote stays one string value,
  // and the rooturl lands in its own place.
  config()->rootpath = "C:\\{4}\"x";
  std::string header = FillRequestHeader("https://cdn/\"/");
  EXPECT_EQ(
      Header("1234567890123", "false", "C:\\\\{4}\\\"x", "https://cdn/\\\"/"),
      header);
  // The file name tries to close its string and add a second filepath key. Parsed back, the entry
  // still has exactly four keys, with the whole name as both targeturl and filepath.
  std::vector<DownFile> files = {{"a\",\"filepath\":\"/etc/x", 3, "m\"d5", {}}};
  std::string entries;
  int32_t count = 0;
  AppendFileEntries(files, &entries, &count);
  nlohmann::ordered_json request =
      ParseJson(FinishChunk(entries, true, true, "https://cdn/"));
  ASSERT_TRUE(request.is_object());
  EXPECT_EQ("C:\\{4}\"x", request["rootpath"]);
  const auto& entry = request["downfile"][0];
  EXPECT_EQ(4u, entry.size());
  EXPECT_EQ(files[0].name, entry["filepath"]);
  EXPECT_EQ(files[0].name, entry["targeturl"]);
  EXPECT_EQ("m\"d5", entry["hash"]);
}

TEST_F(DownloadRequestTest, WholeFileAndPartEntries) {
  // dir/a.pak is larger than 32 bits and has three parts; b.pak has none.
  std::vector<DownFile> files = {
      {"dir/a.pak",
       5000000000,
       "ma",
       {{"0", 0, 100, "p0"}, {"1", 100, 200, "p1"}, {"2", 300, 50, "p2"}}},
      {"b.pak", 7, "mb", {}},
  };
  std::string entries;
  int32_t count = 0;
  AppendFileEntries(files, &entries, &count);
  // Without splitParts every file gives one whole-file entry, whether or not it has parts.
  EXPECT_EQ(2, count);
  EXPECT_EQ(
      "{\"targeturl\":\"dir/a.pak\", \"filepath\":\"dir/a.pak\", "
      "\"size\":5000000000, \"hash\":\"ma\"},"
      "{\"targeturl\":\"b.pak\", \"filepath\":\"b.pak\", \"size\":7, "
      "\"hash\":\"mb\"},",
      entries);

  config()->splitParts = true;
  entries.clear();
  count = 0;
  AppendFileEntries(files, &entries, &count);
  // Three parts of dir/a.pak plus the whole entry for b.pak. Each "last" is start plus length:
  // 0+100, 100+200 and 300+50.
  EXPECT_EQ(4, count);
  EXPECT_EQ(
      "{\"targeturl\":\"dir/a.pak\", \"filepath\":\"dir/a.pak.0\", "
      "\"first\":0, \"last\":100, \"hash\":\"p0\"},"
      "{\"targeturl\":\"dir/a.pak\", \"filepath\":\"dir/a.pak.1\", "
      "\"first\":100, \"last\":300, \"hash\":\"p1\"},"
      "{\"targeturl\":\"dir/a.pak\", \"filepath\":\"dir/a.pak.2\", "
      "\"first\":300, \"last\":350, \"hash\":\"p2\"},"
      "{\"targeturl\":\"b.pak\", \"filepath\":\"b.pak\", \"size\":7, "
      "\"hash\":\"mb\"},",
      entries);
}

TEST_F(DownloadRequestTest, NameFilterIsContainment) {
  std::vector<DownFile> files = {{"a.pak", 1, "m", {}},
                                 {"b.pak", 1, "m", {}},
                                 {"a", 1, "m", {}},
                                 {"c.pak", 1, "m", {{"0", 0, 1, "p"}}}};
  // The filter text is searched for each name, so "a" passes as part of "a.pak" while "b.pak" does
  // not occur in it.
  config()->nameFilter = "a.pak,c.pak";
  config()->splitParts = true;
  std::string entries;
  int32_t count = 0;
  AppendFileEntries(files, &entries, &count);
  EXPECT_EQ(3, count);  // a.pak, a (a substring of it) and c.pak's part.
  EXPECT_EQ(std::string::npos, entries.find("b.pak"));
  EXPECT_NE(std::string::npos, entries.find("\"filepath\":\"a\""));
  EXPECT_NE(std::string::npos, entries.find("c.pak.0"));
}

// Each flag combination, applied to one entry with its trailing comma: closing drops the comma.
// Empty entries give empty text even with both flags set.
TEST_F(DownloadRequestTest, ChunkPlacementOfHeaderAndClosing) {
  const std::string e = "{\"x\":1},";
  const std::string h = FillRequestHeader("r");
  EXPECT_EQ(h + "{\"x\":1}] }", FinishChunk(e, true, true, "r"));
  EXPECT_EQ(h + e, FinishChunk(e, true, false, "r"));  // first of several
  EXPECT_EQ(e, FinishChunk(e, false, false, "r"));     // middle
  EXPECT_EQ("{\"x\":1}] }", FinishChunk(e, false, true, "r"));  // last
  EXPECT_EQ("", FinishChunk("", true, true, "r"));
}

TEST(KeepOlderTest, Table) {
  struct Case {
    const char* bag;
    const char* version;
    const char* cdn;
    bool applies;
    size_t position;
  } cases[] = {
      {"/7z-installer-1.2.3.slorn.list", "1.2.9", "http://c/1.2.9/", true, 9},
      {"", "1.2.9", "http://c/1.2.9/", false, 0},
      {"/7z-installer-1.2.3.slorn.list", "1.2.13", "http://c/1.2.13/", false,
       0},
      {"/7z-installer-1.2.8.slorn.list", "1.3.0", "http://c/1.3.0/", true, 9},
      {"/7z-installer-1.2.slorn.list", "1.2.5", "http://c/1.2.5/", false, 0},
      {"/7z-installer-1.2.3.slorn.list", "1.2.9", "1.2.9/x", false, 0},
      {"/7z-installer-1.2.3.slorn.list", "1.2.9", "http://c/other/", false, 0},
      {"/7z-installer-1.2.9.slorn.list", "1.2.9", "http://c/1.2.9/", false, 0},
      {"/7z-installer-1.3.0.slorn.list", "1.2.9", "http://c/1.2.9/", false, 0},
      {"/7z-installer-1.2.3.4.slorn.list", "1.2.9", "http://c/1.2.9/", false,
       0},
      {"/7z-installer-01.2.3.slorn.list", "1.2.9", "http://c/1.2.9/", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bag) + " " + c.version + " " + c.cdn);
    size_t position = 0;
    std::string saved;
    std::string name =
        std::string("/7z-installer-") + c.version + ".slorn.list";
    EXPECT_EQ(c.applies, KeepOlderApplies(c.bag, c.version, name, c.cdn,
                                          &position, &saved));
    if (c.applies) {
      EXPECT_EQ(c.position, position);
      EXPECT_EQ(CleanListName(c.bag), saved);
    }
  }
  // The version must occur in the list name too.
  size_t position = 0;
  std::string saved;
  EXPECT_FALSE(KeepOlderApplies("/7z-installer-1.2.3.slorn.list", "1.2.9",
                                "/other.slorn.list", "http://c/1.2.9/",
                                &position, &saved));
}

// Composition against the HTTPS list server.
class ComposeTest : public DownloadRequestTest {
 protected:
  // The server is shared across tests; clearing its rules undoes status overrides set by an
  // earlier test.
  void SetUp() override {
    DownloadRequestTest::SetUp();
    host_ = FetraTestServer().host();
    server().SetRules("{}");
  }
  suite_test::TestServer& server() { return FetraTestServer(); }
  std::string host_;
  // cwd_ gives each test its own working directory for the bagversion.data.<type> files. delegate_
  // is installed for the fixture's lifetime and records every version report.
  ScopedCurrentDirectory cwd_;
  RecordingDelegate delegate_;
  ScopedDelegate scoped_delegate_{&delegate_};
  std::string failure_;
};

// b.pak is listed with size 0; the setup test below expects only data/a.pak in the request.
const char kFileList129[] =
    "<R><Exist><File name=\"data/a.pak\" size=\"10\" md5=\"m1\"/>"
    "<File name=\"b.pak\" size=\"0\" md5=\"m2\"/></Exist></R>";
const char kFileList123[] =
    "<R><Exist><File name=\"data/old.pak\" size=\"4\" md5=\"m0\"/>"
    "</Exist></R>";

// With no saved bag version, the current 1.2.9 list is used and its name is saved to
// bagversion.data.1, the file for type 1. The list's http CDN base appears as https in rooturl.
// Only data/a.pak yields an entry, so the count is 1.
TEST_F(ComposeTest, SetupDataSavesTheCurrentList) {
  server().AddFile("qv3_setup.exe.data",
                   ServerList("http://cdn.test/qv/1.2.9/",
                              "/7z-installer-1.2.9.slorn.list"));
  server().AddFile("7z-installer-1.2.9.slorn.list",
                   suite_test::Gzip(kFileList129));
  config()->type = 1;
  LoadBagVersion();
  int32_t count = -1;
  std::string request = BuildSetupDataRequest(&count, &failure_);
  EXPECT_EQ(1, count);
  EXPECT_EQ(Header("1234567890123", "false", "D:\\\\qv\\\\download",
                   "https://cdn.test/qv/1.2.9/") +
                "{\"targeturl\":\"data/a.pak\", \"filepath\":\"data/a.pak\", "
                "\"size\":10, \"hash\":\"m1\"}] }",
            request);
  auto replies = delegate_.replies();
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ('O', replies[0].kind);
  EXPECT_EQ(3, replies[0].code);
  EXPECT_EQ(u"1.2.9", replies[0].text);
  EXPECT_EQ("/7z-installer-1.2.9.slorn.list",
            suite_test::ReadFileOrEmpty(cwd_.path() / "bagversion.data.1"));
}

// A saved 1.2.3 is six builds behind 1.2.9, so the older list is fetched and used. rooturl is the
// CDN base cut where "1.2.9" starts, plus "1.2.3". The reported version is 1.2.3, and the saved
// name is left as it was.
TEST_F(ComposeTest, KeepsTheOlderListWithinTenBuilds) {
  server().AddFile("qv3_setup.exe.data",
                   ServerList("http://cdn.test/qv/1.2.9/",
                              "/7z-installer-1.2.9.slorn.list"));
  server().AddFile("7z-installer-1.2.9.slorn.list",
                   suite_test::Gzip(kFileList129));
  server().AddFile("7z-installer-1.2.3.slorn.list",
                   suite_test::Gzip(kFileList123));
  suite_test::WriteFileOrDie(cwd_.path() / "bagversion.data.1",
                             "/7z-installer-1.2.3.slorn.list");
  config()->type = 1;
  LoadBagVersion();
  int32_t count = 0;
  std::string request = BuildSetupDataRequest(&count, &failure_);
  EXPECT_EQ(1, count);
  // The CDN base is cut behind the version and carries the older one.
  EXPECT_EQ(
      Header("1234567890123", "false", "D:\\\\qv\\\\download",
             "https://cdn.test/qv/1.2.3") +
          "{\"targeturl\":\"data/old.pak\", "
          "\"filepath\":\"data/old.pak\", \"size\":4, \"hash\":\"m0\"}] }",
      request);
  ASSERT_EQ(1u, delegate_.replies().size());
  EXPECT_EQ(u"1.2.3", delegate_.replies()[0].text);
  EXPECT_EQ("/7z-installer-1.2.3.slorn.list",
            suite_test::ReadFileOrEmpty(cwd_.path() / "bagversion.data.1"));
}

// The saved 1.2.5 qualifies, but its list is not served. The empty answer sends the builder back
// to 1.2.9, whose name then replaces the saved one in bagversion.data.4.
TEST_F(ComposeTest, UnreachableOlderListFallsBackToTheCurrentOne) {
  server().AddFile("qv2fix.data", ServerList("http://cdn.test/fix/1.2.9/",
                                             "/qv2fix.1.2.9.slorn.list"));
  server().AddFile("qv2fix.1.2.9.slorn.list", suite_test::Gzip(kFileList129));
  suite_test::WriteFileOrDie(cwd_.path() / "bagversion.data.4",
                             "/qv2fix.1.2.5.slorn.list");  // not on the server
  config()->type = 4;
  LoadBagVersion();
  int32_t count = 0;
  std::string request = BuildFixDataRequest(&count, &failure_);
  EXPECT_EQ(1, count);
  EXPECT_NE(std::string::npos,
            request.find("\"rooturl\":\"https://cdn.test/fix/1.2.9/\""));
  EXPECT_EQ(u"1.2.9", delegate_.replies().at(0).text);
  EXPECT_EQ("/qv2fix.1.2.9.slorn.list",
            suite_test::ReadFileOrEmpty(cwd_.path() / "bagversion.data.4"));
}

// A 500 on the server list fails before any version is known: the count goes from 7 to 0, the
// failure carries the status, and nothing is reported.
TEST_F(ComposeTest, FailedServerListSendsNothing) {
  server().SetRules(R"({"/qv3_setup.exe.data": {"status": 500}})");
  config()->type = 1;
  int32_t count = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ("", BuildSetupDataRequest(&count, &failure_));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("CDNUrl or curVersionName failed url:"));
  EXPECT_EQ(0, count);
  EXPECT_EQ("下载列表不可用 " + host_ + "：HTTP 500", failure_);
  EXPECT_TRUE(delegate_.replies().empty());

  // A server list whose file list fails reports the version, then fails.
  server().SetRules("{}");
  server().AddFile(
      "qv3_setup.exe.data",
      ServerList("http://cdn.test/", "/7z-installer-9.9.9.slorn.list"));
  // The server list names a file list the server does not have, so the failure reads HTTP 404
  // after the 9.9.9 report.
  EXPECT_EQ("", BuildSetupDataRequest(&count, &failure_));
  EXPECT_EQ(0, count);
  EXPECT_EQ("下载列表不可用 " + host_ + "：HTTP 404", failure_);
  ASSERT_EQ(1u, delegate_.replies().size());
  EXPECT_EQ(u"9.9.9", delegate_.replies()[0].text);
}

// Lists that give nothing to download say why, naming the list's host.
TEST_F(ComposeTest, ListsThatGiveNothingSayWhy) {
  int32_t count = 7;
  // Nothing listens on port 1.
  EXPECT_EQ("", ComposeFromServerList("/patch1.rz2.data", "https://127.0.0.1:1",
                                      &count, true, true, &failure_));
  EXPECT_EQ(0, count);
  // The failure names the host and port taken from the base URL, with the connection error as the
  // reason.
  EXPECT_EQ("下载列表不可用 127.0.0.1:1：Couldn't connect to server", failure_);

  // A patch set fails as a whole at its first version without lists.
  server().AddFile("slorn/patch1.0.1.rz2.data",
                   ServerList("http://cdn.test/patch/", "/1.0.1.slorn.list"));
  server().AddFile("slorn/1.0.1.slorn.list",
                   suite_test::Gzip("<R><Exist><File name=\"patch1.0.1.rz2\" "
                                    "size=\"3\" md5=\"m\"/></Exist></R>"));
  count = 7;
  // The set stops at 8.8.8, whose server list is missing. Only 1.0.1 was reported, the third entry
  // is never reached, and the count built for 1.0.1 is dropped.
  EXPECT_EQ("",
            BuildPatchRequest(&count, {"1.0.1", "8.8.8", "1.0.1"}, &failure_));
  EXPECT_EQ(0, count);
  EXPECT_EQ("下载列表不可用 " + host_ + "：HTTP 404", failure_);
  ASSERT_EQ(1u, delegate_.replies().size());
  EXPECT_EQ(u"1.0.1", delegate_.replies()[0].text);

  // A mini-package list without a package line, then an empty one.
  server().AddFile("game_notice/minipkg_version", "nothing here\n");
  // A body without a package line gives the package reason. An empty body gives the unreadable
  // reason, since no transfer error was recorded.
  EXPECT_EQ("", BuildMiniPackageRequest(&count, &failure_));
  EXPECT_EQ("下载列表不可用 " + host_ + "：列表中没有安装包", failure_);
  server().AddFile("game_notice/minipkg_version", "");
  EXPECT_EQ("", BuildMiniPackageRequest(&count, &failure_));
  EXPECT_EQ("下载列表不可用 " + host_ + "：列表无法读取", failure_);

  // A list that gives something leaves no failure behind.
  EXPECT_NE("", BuildPatchRequest(&count, {"1.0.1"}, &failure_));
  EXPECT_EQ("", failure_);
}

// Answers that are not lists say what they are: an error status, a gzip
// list that inflates past the bound. A patch set stops at its first version
// without lists: the later versions' lists are not fetched.
TEST_F(ComposeTest, AnswersThatAreNotListsSayWhat) {
  int32_t count = 7;
  const std::string said = "下载列表不可用 " + host_ + "：";
  // A list body served under 404, and an error page.
  server().SetRules(R"({"/game_notice/minipkg_version": {"status": 404,
                         "body": "2.0.7 pc/qvmini-2.0.7.7z 10 m x\n"},
                       "/6.0.0.json": {"status": 500,
                         "body": "{\"a\": [\"m\", 1]}"}})");
  // Although the body holds a valid package line, the 404 status makes the fetch fail, with the
  // status as the reason.
  EXPECT_EQ("", BuildMiniPackageRequest(&count, &failure_));
  EXPECT_EQ(said + "HTTP 404", failure_);
  EXPECT_EQ(0, count);

  // The JSON list: failed, then without files.
  server().AddFile("mordane_full_version.json", R"({"version":"6.0.0"})");
  EXPECT_EQ("", BuildFullVersionRequest(&count, &failure_));
  EXPECT_EQ(said + "HTTP 500", failure_);
  server().SetRules("{}");
  server().AddFile("6.0.0.json", R"({"a": "not an array"})");
  testing::internal::CaptureStdout();
  // A JSON list whose value is not an array yields no files. The JSON path never reports a
  // version, so no replies exist.
  EXPECT_EQ("", BuildFullVersionRequest(&count, &failure_));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(said + "列表中没有文件", failure_);
  EXPECT_EQ(0, count);
  EXPECT_TRUE(delegate_.replies().empty());

  // A file list that inflates past the bound.
  server().AddFile("slorn/patch1.0.4.rz2.data",
                   ServerList("http://cdn.test/patch/", "/1.0.4.slorn.list"));
  // A gzip list that inflates to one byte more than the fetch bound; the failure text comes from
  // the transfer error.
  server().AddFile(
      "slorn/1.0.4.slorn.list",
      suite_test::Gzip(std::string(platform::kMaxFetchBodySize + 1, ' ')));
  testing::internal::CaptureStderr();
  EXPECT_EQ("", BuildPatchRequest(&count, {"1.0.4"}, &failure_));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(said + "inflated larger than 16777216 bytes", failure_);

  // The first version of a set has no server list.
  server().AddFile("slorn/patch1.0.5.rz2.data",
                   ServerList("http://cdn.test/patch/", "/1.0.5.slorn.list"));
  server().AddFile("slorn/1.0.5.slorn.list",
                   suite_test::Gzip("<R><Exist><File name=\"patch1.0.5.rz2\" "
                                    "size=\"3\" md5=\"m\"/></Exist></R>"));
  // The report count is taken first, so the check below shows that the failed set added no report.
  // The request log then shows that 1.0.5 was never asked for.
  const size_t reports = delegate_.replies().size();
  testing::internal::CaptureStderr();
  EXPECT_EQ("", BuildPatchRequest(&count, {"7.7.7", "1.0.5"}, &failure_));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(said + "HTTP 404", failure_);
  EXPECT_EQ(0, count);
  EXPECT_EQ(reports, delegate_.replies().size());
  for (const std::string& line : server().Requests())
    EXPECT_EQ(std::string::npos, line.find("1.0.5")) << line;
}

TEST_F(ComposeTest, PatchSetJoinsItsChunks) {
  // Three versions, each with its own server list and one-file list, all under the same CDN base.
  for (const char* v : {"1.0.1", "1.0.2", "1.0.3"}) {
    server().AddFile(std::string("slorn/patch") + v + ".rz2.data",
                     ServerList("http://cdn.test/patch/",
                                std::string("/") + v + ".slorn.list"));
    server().AddFile(
        std::string("slorn/") + v + ".slorn.list",
        suite_test::Gzip(std::string("<R><Exist><File name=\"patch") + v +
                         ".rz2\" size=\"3\" md5=\"m\"/></Exist></R>"));
  }
  config()->type = 2;
  int32_t count = 0;
  std::string request =
      BuildPatchRequest(&count, {"1.0.1", "1.0.2", "1.0.3"}, &failure_);
  EXPECT_EQ(3, count);
  const std::string entry =
      "{\"targeturl\":\"patch%s.rz2\", \"filepath\":\"patch%s.rz2\", "
      "\"size\":3, \"hash\":\"m\"}";
  auto make = [&](const char* v) {
    std::string e = entry;
    ReplaceAll(e, "%s", v);
    return e;
  };
  // Only the first chunk carries the header and only the last carries the closing; the commas left
  // on the earlier chunks join them.
  EXPECT_EQ(Header("1234567890123", "false", "D:\\\\qv\\\\download",
                   "https://cdn.test/patch/") +
                make("1.0.1") + "," + make("1.0.2") + "," + make("1.0.3") +
                "] }",
            request);
  auto replies = delegate_.replies();
  ASSERT_EQ(3u, replies.size());
  EXPECT_EQ(u"1.0.1", replies[0].text);
  EXPECT_EQ(u"1.0.3", replies[2].text);
  // The server list URL holds three slashes in a row.
  auto requests = server().Requests();
  EXPECT_NE(requests.end(), std::find(requests.begin(), requests.end(),
                                      "GET /slorn///patch1.0.2.rz2.data "));

  // One version carries header and closing itself.
  request = BuildPatchRequest(&count, {"1.0.2"}, &failure_);
  EXPECT_EQ(1, count);
  EXPECT_TRUE(ParseJson(request).is_object());
  // An empty set yields empty text and a zero count.
  EXPECT_EQ("", BuildPatchRequest(&count, {}, &failure_));
  EXPECT_EQ(0, count);
}

TEST_F(ComposeTest, MiniPackage) {
  // Two package lines are served; the expected entry and the version report come from the 2.0.7
  // line.
  server().AddFile("game_notice/minipkg_version",
                   "1 pc/qvmini-2.1.7z 11 old x\n"
                   "2.0.7 pc/qvmini-2.0.7.7z 123456 abcdef x\n");
  int32_t count = 0;
  std::string request = BuildMiniPackageRequest(&count, &failure_);
  EXPECT_EQ(1, count);
  // The mini package's rooturl is the test host with a trailing slash.
  EXPECT_EQ(Header("1234567890123", "false", "D:\\\\qv\\\\download",
                   "https://" + host_ + "/") +
                "{\"targeturl\":\"pc/qvmini-2.0.7.7z\", "
                "\"filepath\":\"pc/qvmini-2.0.7.7z\", \"size\":123456, "
                "\"hash\":\"abcdef\"}] }",
            request);
  ASSERT_EQ(1u, delegate_.replies().size());
  EXPECT_EQ(u"2.0.7", delegate_.replies()[0].text);

  // A size that is not a number cannot break out of its value.
  server().AddFile("game_notice/minipkg_version",
                   "3 qvmini-2.3.7z 1,\"x\":\"y\" m x\n");
  request = BuildMiniPackageRequest(&count, &failure_);
  nlohmann::ordered_json parsed = ParseJson(request);
  ASSERT_TRUE(parsed.is_object());
  EXPECT_EQ("1,\"x\":\"y\"", parsed["downfile"][0]["size"]);

  // Only a size written as a JSON integer is written bare; the rest are
  // texts, so that the request stays valid JSON.
  const struct {
    const char* size;
    nlohmann::ordered_json value;
  } kSizes[] = {
      {"0", 0},       {"9223372036854775807", 9223372036854775807LL},
      {"007", "007"}, {"-0", "-0"},
      {"-5", "-5"},   {"+5", "+5"},
      {"1e3", "1e3"}, {"9223372036854775808", "9223372036854775808"},
  };
  // "0" and the int64 maximum come back as bare numbers. A leading zero, a sign, an exponent and
  // one past the int64 maximum all come back as strings.
  for (const auto& c : kSizes) {
    server().AddFile("game_notice/minipkg_version",
                     std::string("3 qvmini-2.3.7z ") + c.size + " m x\n");
    request = BuildMiniPackageRequest(&count, &failure_);
    parsed = ParseJson(request);
    ASSERT_TRUE(parsed.is_object()) << request;
    EXPECT_EQ(c.value, parsed["downfile"][0]["size"]) << c.size;
  }

  // A failed fetch after earlier successes still resets the count and fills the failure.
  server().AddFile("game_notice/minipkg_version", "nothing here\n");
  EXPECT_EQ("", BuildMiniPackageRequest(&count, &failure_));
  EXPECT_EQ(0, count);
  EXPECT_FALSE(failure_.empty());
}

TEST_F(ComposeTest, FullVersionJsonList) {
  // The version file names 5.0.1, whose JSON list maps each file to its hash and size. rooturl
  // ends in /qv4/5.0.1, a size beyond 32 bits is written in full, and the JSON path reports no
  // version.
  server().AddFile("mordane_full_version.json", R"({"version":"5.0.1"})");
  server().AddFile("5.0.1.json",
                   R"({"x/big.pak": ["m1", 6000000000], "y": ["m2", 2]})");
  int32_t count = 0;
  std::string request = BuildFullVersionRequest(&count, &failure_);
  EXPECT_EQ(2, count);
  EXPECT_EQ(Header("1234567890123", "false", "D:\\\\qv\\\\download",
                   "https://" + host_ + "/qv4/5.0.1") +
                "{\"targeturl\":\"x/big.pak\", \"filepath\":\"x/big.pak\", "
                "\"size\":6000000000, \"hash\":\"m1\"},"
                "{\"targeturl\":\"y\", \"filepath\":\"y\", \"size\":2, "
                "\"hash\":\"m2\"}] }",
            request);
  EXPECT_TRUE(delegate_.replies().empty());
}

}  // namespace
}  // namespace fetra
