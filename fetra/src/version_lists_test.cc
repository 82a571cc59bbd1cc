/*
 * Tests for the list readers: each test feeds one reader a text and checks what it returns and
 * what it writes to stderr or stdout. The XML readers log a failure as "ErrorStr:<XML error text>
 * Exception…:<step><context>" on stderr, so the checks match the step's message followed by
 * `kContext`. The JSON reader reports on stdout instead. The mini-package and list-name tests use
 * no server. The full-version test needs the shared test server to serve the version document.
 */
#include "fetra/src/version_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fetra/src/fetra_download_config.h"
#include "fetra/src/fetra_test_util.h"

namespace fetra {
namespace {

using testing::HasSubstr;

// Appended to each logged failure, so the checks below expect it just before the newline.
const char kContext[] = " urlBase:https://h  dataName:d";

TEST(ReadServerListTest, ReadsNameAndCdnBase) {
  std::string cdn;
  // Only the first Http url and the first File name are taken; the second of each is ignored.
  EXPECT_EQ("/7z-installer-2.0.118.slorn.list",
            ReadServerList(R"(<List><Server><Http url="http://cdn/qv/2.0.118/"/>
                <Http url="http://other/"/></Server>
                <Exist><File name="/7z-installer-2.0.118.slorn.list"/>
                <File name="second"/></Exist></List>)",
                           kContext, &cdn));
  EXPECT_EQ("http://cdn/qv/2.0.118/", cdn);
}

// Each case stops at a later step than the one before it, so the logged message tells how far
// reading got.
TEST(ReadServerListTest, FailuresLogTheirStep) {
  struct Case {
    const char* xml;
    const char* message;
    const char* cdn;
  } cases[] = {
      {"", "No Root XMLElement, urlBase:", ""},
      {"<List><Exist/></List>", "No Server XMLElement, urlBase:", ""},
      {"<List><Server/></List>", "No Http XMLElement, urlBase:", ""},
      {"<List><Server><Http/></Server></List>",
       "No url Attribute, urlBase:", ""},
      {"<L><Server><Http url='u'/></Server></L>",
       "No Exist XMLElement, urlBase:", "u"},
      {"<L><Server><Http url='u'/></Server><Exist/></L>",
       "No File XMLElement, urlBase:", "u"},
      {"<L><Server><Http url='u'/></Server><Exist><File/></Exist></L>",
       "No name Attribute, urlBase:", "u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // Starts as "old" to show that the URL is emptied when reading fails before the url attribute,
    // and kept once it has been read.
    std::string cdn = "old";
    testing::internal::CaptureStderr();
    EXPECT_EQ("", ReadServerList(c.xml, kContext, &cdn));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.cdn, cdn);
    EXPECT_THAT(log, HasSubstr(" Exception:" + std::string(c.message) +
                               kContext + "\n"));
    // The log opens with the XML error text, even when parsing itself succeeded.
    EXPECT_EQ(0u, log.find("ErrorStr:"));
  }
  // A well-formed list without Server carries an empty XML error text.
  std::string cdn;
  testing::internal::CaptureStderr();
  ReadServerList("<List/>", kContext, &cdn);
  EXPECT_EQ(std::string("ErrorStr: Exception:No Server XMLElement, urlBase:") +
                kContext + "\n",
            testing::internal::GetCapturedStderr());
}

TEST(ReadXmlFileListTest, FilesPartsAndZeroSizes) {
  auto files = ReadXmlFileList(R"(<R><Exist>
      <File name="a.bin" size="5000000000" md5="m1">
        <Part id="0" start="0" length="10" md5="p0"/>
        <Part id="1" start="10" length="20" md5="p1"/>
      </File>
      <File name="zero" size="0" md5="m2"/>
      <Other name="c.bin" size="7" md5="m3"/>
    </Exist></R>)",
                               kContext);
  // "zero" is dropped because its size reads as 0.
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("a.bin", files[0].name);
  // Above 32 bits, so sizes must be read as 64-bit.
  EXPECT_EQ(5000000000LL, files[0].size);
  EXPECT_EQ("m1", files[0].md5);
  ASSERT_EQ(2u, files[0].parts.size());
  EXPECT_EQ("1", files[0].parts[1].id);
  EXPECT_EQ(10, files[0].parts[1].start);
  EXPECT_EQ(20, files[0].parts[1].length);
  EXPECT_EQ("p1", files[0].parts[1].md5);
  // An element of another name after the first File is a file too.
  EXPECT_EQ("c.bin", files[1].name);
  EXPECT_EQ(7, files[1].size);
}

TEST(ReadXmlFileListTest, IntegersThatAreNotInt64ReadAsZero) {
  // Junk, overflow and blanks: each size reads as 0 and skips its file.
  auto files = ReadXmlFileList(R"(<R><Exist>
      <File name="junk" size="12abc" md5="m"/>
      <File name="huge" size="99999999999999999999" md5="m"/>
      <File name="blank" size="" md5="m"/>
      <File name="ok" size="-3" md5="m">
        <Part id="0" start="1x" length="9223372036854775808" md5="p"/>
      </File>
    </Exist></R>)",
                               kContext);
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("ok", files[0].name);
  // Only a size of 0 drops a file; a negative size is kept as is.
  EXPECT_EQ(-3, files[0].size);
  // Part fields that fail to read become 0, but the part itself is kept.
  EXPECT_EQ(0, files[0].parts[0].start);
  EXPECT_EQ(0, files[0].parts[0].length);
}

// Each case leaves out one attribute, and the log names that attribute; Part messages also end
// with the owning file's name.
TEST(ReadXmlFileListTest, FailureKeepsTheFilesBeforeIt) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {R"(<File name="b" size="1"/>)", "No md5 Attribute2,:"},
      {R"(<File size="1" md5="x"/>)", "No name Attribute2,:"},
      {R"(<Other/>)", "No name Attribute2,:"},
      {R"(<File name="b" md5="x"/>)", "No size Attribute2,:"},
      {R"(<File name="a.bin" size="3" md5="x"><Part id="0" length="1" md5="p"/></File>)",
       "No start Attribute2-1,:a.bin"},
      {R"(<File name="a.bin" size="3" md5="x"><Part start="0" md5="p"/></File>)",
       "No id Attribute2-1,:a.bin"},
      {R"(<File name="a.bin" size="3" md5="x"><Part id="0" start="0" md5="p"/></File>)",
       "No length Attribute2-1,:a.bin"},
      {R"(<File name="a.bin" size="3" md5="x"><Part id="0" start="0" length="1"/></File>)",
       "No md5 Attribute2-1,:a.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string xml = std::string(
                          "<R><Exist><File name=\"first\" size=\"1\" "
                          "md5=\"m\"/>") +
                      c.body + "<File name=\"later\" size=\"1\" md5=\"m\"/>" +
                      "</Exist></R>";
    testing::internal::CaptureStderr();
    auto files = ReadXmlFileList(xml, kContext);
    std::string log = testing::internal::GetCapturedStderr();
    // "later" is missing, so reading stops at the failing element instead of skipping it.
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("first", files[0].name);
    EXPECT_EQ(
        "ErrorStr: Exception2:" + std::string(c.message) + kContext + "\n",
        log);
  }
}

TEST(ReadXmlFileListTest, EmptyOrRootlessTextGivesNothing) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReadXmlFileList("", kContext).empty());
  EXPECT_TRUE(ReadXmlFileList("not xml at all", kContext).empty());
  // Text with no root gives nothing and logs nothing, unlike ReadServerList, which logs "No Root
  // XMLElement".
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  // With a root but no Exist element, the failure is logged.
  EXPECT_TRUE(ReadXmlFileList("<R/>", kContext).empty());
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("No Exist XMLElement2,:" + std::string(kContext)));
}

// The result keeps the members in text order (z/big.pak before a.pak), not in sorted order.
TEST(ReadJsonFileListTest, MembersInOrderWithExactSizes) {
  testing::internal::CaptureStdout();
  auto files = ReadJsonFileList(R"({
      "z/big.pak": ["aa", 9007199254740993],
      "three": ["bb", 1, 2],
      "text": "cc",
      "wrong": [1, "dd"],
      "a.pak": ["ee", 0]
  })");
  // Only a non-array member prints a line. An array of the wrong length ("three") or with its
  // types swapped ("wrong") is dropped silently.
  EXPECT_EQ("text: Not an array\n", testing::internal::GetCapturedStdout());
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("z/big.pak", files[0].name);
  EXPECT_EQ(9007199254740993LL, files[0].size);  // Not rounded via double.
  EXPECT_EQ("aa", files[0].md5);
  EXPECT_EQ("a.pak", files[1].name);  // A size of 0 is kept.
  EXPECT_EQ(0, files[1].size);
  // Empty text, or a top level that is not an object, gives no files.
  EXPECT_TRUE(ReadJsonFileList("").empty());
  EXPECT_TRUE(ReadJsonFileList("[1,2]").empty());

  // A size that is no 64-bit byte count is not clamped to a huge one: the
  // entry carries -1, which the downloader refuses.
  testing::internal::CaptureStdout();
  files = ReadJsonFileList(R"({
      "over": ["aa", 9223372036854775808],
      "float": ["bb", 1e30],
      "half": ["cc", 2.5],
      "whole": ["dd", 6000000000.0],
      "negative": ["ee", -3]
  })");
  // Only the sizes that cannot be a whole 64-bit number are reported. 6000000000.0 is whole and is
  // accepted, and -3 passes without a message.
  EXPECT_EQ(
      "over: bad size 9223372036854775808\nfloat: bad size 1e+30\n"
      "half: bad size 2.5\n",
      testing::internal::GetCapturedStdout());
  // Unlike ill-shaped entries, members with bad sizes stay in the list.
  ASSERT_EQ(5u, files.size());
  EXPECT_EQ(-1, files[0].size);
  EXPECT_EQ(-1, files[1].size);
  EXPECT_EQ(-1, files[2].size);
  EXPECT_EQ(6000000000LL, files[3].size);
  EXPECT_EQ(-3, files[4].size);
  // Malformed JSON gives no files.
  EXPECT_TRUE(ReadJsonFileList("{oops").empty());
}

// A line qualifies when it has exactly five blank-separated fields and its second field contains
// "qvmini-2." and ".7z". Of the six lines here, only the first two qualify, so the second one is
// returned.
TEST(ReadMiniPackageListTest, LastQualifyingLineWins) {
  auto line = ReadMiniPackageList(
      "1 qvmini-2.1.7z 100 md5a x\r\n"
      "2 qvmini-2.2.7z 5000000000 md5b x\r\n"
      "3 qvmini-2.3.zip 1 md5c x\r\n"     // no ".7z"
      "4 other-2.4.7z 1 md5d x\r\n"       // no "qvmini-2."
      "5 qvmini-2.5.7z 1 md5e\r\n"        // four fields
      "6 qvmini-2.6.7z 1 md5f x y\r\n");  // six fields
  ASSERT_TRUE(line);
  EXPECT_EQ("2", line->version);
  EXPECT_EQ("qvmini-2.2.7z", line->file_name);
  // The size stays text, so 5000000000 is never parsed.
  EXPECT_EQ("5000000000", line->size);
  EXPECT_EQ("md5b", line->md5);
  EXPECT_FALSE(ReadMiniPackageList("1 qvmini-2.1.zip 100 m x\n"));
  EXPECT_FALSE(ReadMiniPackageList(""));
}

// Lines may end in \r, \n or nothing. Empty lines and runs of blanks are skipped. The file name
// may carry a directory.
TEST(ReadMiniPackageListTest, SeparatorsAndBlanksDoNotMatter) {
  const char* texts[] = {
      "9 a/qvmini-2.9.7z abc m x\r\n",
      "9 a/qvmini-2.9.7z abc m x",
      "\n\n  9   a/qvmini-2.9.7z  abc m x   \n\n",
      "\r9 a/qvmini-2.9.7z abc m x\r",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto line = ReadMiniPackageList(text);
    ASSERT_TRUE(line);
    EXPECT_EQ("9", line->version);
    EXPECT_EQ("a/qvmini-2.9.7z", line->file_name);
    // "abc" is accepted because the size is not checked as a number.
    EXPECT_EQ("abc", line->size);
  }
}

// Each known piece is removed only once, at its first occurrence. A second copy stays, as
// "x7z-installer-" shows, and only the leading slash goes.
TEST(CleanListNameTest, RemovesFirstOccurrences) {
  EXPECT_EQ("2.0.118", CleanListName("/7z-installer-2.0.118.slorn.list"));
  EXPECT_EQ("2.0.118", CleanListName("/qv2fix.2.0.118.slorn.list"));
  EXPECT_EQ("a/2.0.118", CleanListName("/a/2.0.118.slorn.list"));
  EXPECT_EQ("x7z-installer-", CleanListName("7z-installer-x7z-installer-"));
  EXPECT_EQ("", CleanListName(""));
}

TEST(FetchFullVersionTest, ReadsVersionFromTheListServer) {
  suite_test::TestServer& server = FetraTestServer();
  // With both spellings present, "Version" is the one whose value is returned here.
  server.AddFile("mordane_full_version.json",
                 R"({"Version": "3.1.4", "version": "ignored"})");
  EXPECT_EQ("3.1.4", FetchFullVersion());  // Matched in any letter case.
  server.AddFile("mordane_full_version.json", R"({"version": 5})");
  // A version that is not a string gives the empty result, as does text that is not JSON.
  EXPECT_EQ("", FetchFullVersion());
  server.AddFile("mordane_full_version.json", "not json");
  EXPECT_EQ("", FetchFullVersion());
}

}  // namespace
}  // namespace fetra
