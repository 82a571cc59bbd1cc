/*
 * Tests the patch applier end to end, plus PackVersion. Each test builds records with AddFile and
 * Modify, encodes them with the patch maker's writer into a temporary download folder, applies the
 * file to a temporary game root, and checks the files and the sink's messages by level. Apply
 * packs the version, names the file patch<version>.rz2 and by default expects that same version,
 * so a test provokes head errors by passing another version or magic. Root reads a file under the
 * game root and gives an empty string when it is missing.
 */
#include "launcher/patch_applier_internal.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "tests/support/test_server.h"
#include "tools/patch_maker/rz2_writer.h"

namespace {

namespace fs = std::filesystem;
using rz2::Record;
using suite_test::ReadFileOrEmpty;
using suite_test::WriteFileOrDie;

class RecordingSink : public ExePatchCallbackInterface {
 public:
  void OnPatchMessage(int level, const std::u16string& text) override {
    messages.emplace_back(level, text);
  }
  // Texts of one level in arrival order: level 1 carries the finished notice, level 2 the errors.
  std::vector<std::u16string> At(int level) const {
    std::vector<std::u16string> out;
    for (const auto& [l, t] : messages) {
      if (l == level)
        out.push_back(t);
    }
    return out;
  }
  std::vector<std::pair<int, std::u16string>> messages;
};

// The sink receives UTF-16 converted from the ANSI code page, so expected narrow texts go through
// the same conversion.
std::u16string W(const std::string& s) {
  return platform::AnsiToUTF16(s);
}

Record AddFile(const std::string& name, const std::string& content) {
  Record r;
  r.kind = Record::Kind::kAdd;
  r.name = name;
  r.content = content;
  return r;
}

// Each chunk is a gap counted from the end of the previous chunk, followed by the bytes written
// there; new_length cuts a longer result but never extends a shorter one.
Record Modify(const std::string& name,
              uint32_t new_length,
              std::vector<std::pair<uint32_t, std::string>> chunks) {
  Record r;
  r.kind = Record::Kind::kModify;
  r.name = name;
  r.new_length = new_length;
  r.chunks = std::move(chunks);
  return r;
}

class PatchApplierTest : public testing::Test {
 protected:
  void SetUp() override {
    download_ = temp_.path() / "download";
    root_ = temp_.path() / "qv3";
    fs::create_directories(download_);
    fs::create_directories(root_);
  }

  // Writes patch<version>.rz2 and applies it expecting `expected_version`.
  bool Apply(const std::string& version,
             const std::string& body,
             uint32_t expected_version = 0,
             uint32_t magic = kPatchMagic) {
    uint32_t packed = PackVersion(version);
    file_name_ = "patch" + version + ".rz2";
    WriteFileOrDie(download_ / file_name_,
                   rz2::EncodeFile(packed, body, magic));
    // A zero expected_version means the packed one. The root gets a trailing "/" because a target
    // is root + record name.
    return ApplyPatchFile(file_name_,
                          expected_version ? expected_version : packed,
                          download_.string(), root_.string() + "/", &sink_);
  }

  std::string Root(const std::string& name) const {
    return ReadFileOrEmpty(root_.string() + "/" + name);
  }

  suite_test::ScopedTempDir temp_;
  fs::path download_;
  fs::path root_;
  std::string file_name_;
  RecordingSink sink_;
};

TEST(PackVersionTest, PacksThreeNumbers) {
  const struct {
    const char* text;
    uint32_t packed;
  } kCases[] = {
      {"2.3.45", 0x0203002D}, {"1.300.70000", 0x012C1170}, {"1.2", 0x01000000},
      {"", 0x01000000},       {" 1.2.3x", 0x01020003},     {"abc", 0x01000000},
  };
  // "1.300.70000" keeps 300 & 0xFF = 0x2C and 70000 & 0xFFFF = 0x1170; " 1.2.3x" still parses
  // three numbers, while "1.2" parses only two and falls back.
  for (const auto& c : kCases)
    EXPECT_EQ(c.packed, PackVersion(c.text)) << c.text;
}

// On "0123456789", gap 4 writes "ab" at offsets 4–5 and gap 0 writes "cde" at 6–8, giving
// "0123abcde9". New length 8 cuts f to "0123abcd", but 20 is longer than g, so g keeps its 10
// bytes.
TEST_F(PatchApplierTest, ModifyChunksAndCutToNewLength) {
  WriteFileOrDie(root_ / "f.bin", "0123456789");
  WriteFileOrDie(root_ / "g.bin", "0123456789");
  std::string body =
      rz2::EncodeBody({Modify("/f.bin", 8, {{4, "ab"}, {0, "cde"}}),
                       Modify("/g.bin", 20, {{4, "ab"}, {0, "cde"}})});
  ASSERT_TRUE(Apply("1.2.3", body));
  EXPECT_EQ("0123abcd", Root("f.bin"));
  EXPECT_EQ("0123abcde9", Root("g.bin"));
  ASSERT_EQ(1u, sink_.At(1).size());
  EXPECT_EQ(u"更新完成" + W(file_name_), sink_.At(1)[0]);
  EXPECT_TRUE(sink_.At(2).empty());
}

TEST_F(PatchApplierTest, ModifyGapPastEndLeavesZeros) {
  WriteFileOrDie(root_ / "f.bin", "ab");
  ASSERT_TRUE(
      Apply("1.0.1", rz2::EncodeBody({Modify("f.bin", 100, {{4, "Z"}})})));
  // Offsets 2 and 3 are never written and read back as zeros; new length 100 does not extend the
  // file beyond its 5 bytes.
  EXPECT_EQ(std::string("ab\0\0Z", 5), Root("f.bin"));
}

TEST_F(PatchApplierTest, AddCreatesDirectoriesAndReplacesReadOnlyFile) {
  // The add creates a/ and a/b/. The second add succeeds over a 0444 file because the new file is
  // renamed over it, and the longer old content is replaced whole.
  ASSERT_TRUE(Apply("1.0.2", rz2::EncodeBody({AddFile("/a/b/c.dat", "xyz")})));
  EXPECT_EQ("xyz", Root("a/b/c.dat"));

  WriteFileOrDie(root_ / "a/b/c.dat", "a much longer old content");
  chmod((root_ / "a/b/c.dat").c_str(), 0444);
  ASSERT_TRUE(Apply("1.0.3", rz2::EncodeBody({AddFile("/a/b/c.dat", "new")})));
  EXPECT_EQ("new", Root("a/b/c.dat"));
}

TEST_F(PatchApplierTest, EmptyStreamFinishes) {
  ASSERT_TRUE(Apply("1.0.4", ""));
  EXPECT_EQ(1u, sink_.At(1).size());
}

TEST_F(PatchApplierTest, HeadAndVersionErrors) {
  // Wrong magic: a head error, and no record is applied.
  EXPECT_FALSE(
      Apply("1.2.3", rz2::EncodeBody({AddFile("/x", "1")}), 0, 0x11223344));
  EXPECT_EQ(W(file_name_ + " 不是合法的更新文件"), sink_.At(2).at(0));
  EXPECT_FALSE(fs::exists(root_ / "x"));

  sink_.messages.clear();
  EXPECT_FALSE(Apply("1.2.3", rz2::EncodeBody({AddFile("/x", "1")}),
                     PackVersion("1.2.4")));
  EXPECT_EQ(W(file_name_ + " 版本号不正确!"), sink_.At(2).at(0));

  sink_.messages.clear();
  // Eight bytes are shorter than the 12-byte head.
  WriteFileOrDie(download_ / "patch9.9.9.rz2", "ZBZR1234");
  EXPECT_FALSE(ApplyPatchFile("patch9.9.9.rz2", PackVersion("9.9.9"),
                              download_.string(), root_.string() + "/",
                              &sink_));
  EXPECT_EQ(W("读取 patch9.9.9.rz2 文件头信息失败"), sink_.At(2).at(0));
  EXPECT_EQ(u"bzh open error", sink_.At(2).at(1));

  sink_.messages.clear();
  // No such file: the open error, an empty error text from the helper, then the generic open
  // message.
  EXPECT_FALSE(ApplyPatchFile("patch0.0.1.rz2", 0, download_.string(),
                              root_.string() + "/", &sink_));
  auto errors = sink_.At(2);
  ASSERT_EQ(3u, errors.size());
  EXPECT_EQ(W("打开 " + download_.string() + "/patch0.0.1.rz2 文件失败\n"),
            errors[0]);
  EXPECT_EQ(u"", errors[1]);
  EXPECT_EQ(u"bzh open error", errors[2]);
}

TEST_F(PatchApplierTest, FailedRecordStopsButKeepsEarlierRecords) {
  // The second record modifies a file that does not exist: the first stays applied and the third
  // never runs.
  std::string body = rz2::EncodeBody({AddFile("/first.txt", "1"),
                                      Modify("/missing.bin", 0, {{0, "x"}}),
                                      AddFile("/third.txt", "3")});
  EXPECT_FALSE(Apply("1.1.1", body));
  EXPECT_EQ("1", Root("first.txt"));
  EXPECT_FALSE(fs::exists(root_ / "third.txt"));
  auto errors = sink_.At(2);
  ASSERT_EQ(2u, errors.size());
  // A double "/" appears because the root ends in "/" and the name starts with one.
  EXPECT_EQ(W("打开 " + root_.string() + "//missing.bin 文件失败\n"),
            errors[0]);
  EXPECT_EQ(u"更新中发生错误!", errors[1]);
}

// Records that break the format or climb out of the game root by their own
// names fail the file with a level-2 text and touch nothing outside the
// record.
TEST_F(PatchApplierTest, RefusesMalformedAndEscapingRecords) {
  std::string bad_tag = rz2::EncodeBody({AddFile("/x", "1")});
  bad_tag[0] = 'Q';
  // A hand-built record: a tag, then zeros, so its name length is 0.
  std::string zero_name(12, '\0');
  zero_name[0] = 'F';
  zero_name[1] = 'D';
  zero_name[2] = 'D';
  zero_name[3] = 'A';
  zero_name += std::string(8, '\0');
  std::string overrun = rz2::EncodeBody({Modify("/f.bin", 0, {{0, "abcd"}})});
  overrun[overrun.size() - 8] = 9;  // The chunk claims 9 bytes; 4 follow.
  std::string no_nul = rz2::EncodeBody({AddFile("/ab", "1")});
  no_nul[12 + 3] = 'c';  // Overwrites the terminating NUL of "/ab".

  const struct {
    const char* label;
    std::string body;
  } kCases[] = {
      {"unknown tag", bad_tag},
      {"name length 0", zero_name},
      {"chunks overrun", overrun},
      {"name without NUL", no_nul},
      {"climbs out", rz2::EncodeBody({AddFile("/../escaped", "x")})},
      {"climbs out of a folder",
       rz2::EncodeBody({AddFile("/d/..\\..\\escaped", "x")})},
  };
  // The target of the overrun case; its bytes must survive every case.
  WriteFileOrDie(root_ / "f.bin", "0123456789");
  // The last case climbs out with "\\" separators, which the name check treats like "/".
  for (const auto& c : kCases) {
    sink_.messages.clear();
    EXPECT_FALSE(Apply("3.0.0", c.body)) << c.label;
    EXPECT_FALSE(sink_.At(2).empty()) << c.label;
  }
  // A name that climbed out of the root would have landed in the temporary directory above it.
  EXPECT_FALSE(fs::exists(temp_.path() / "escaped"));
  EXPECT_EQ("0123456789", Root("f.bin"));
}

// A folder of the game that the player moved to another disk and replaced
// with a symbolic link is patched where the link points.
TEST_F(PatchApplierTest, FollowsLinksThePlayerMade) {
  const fs::path other_disk = temp_.path() / "other_disk";
  WriteFileOrDie(other_disk / "data" / "f.bin", "0123456789");
  fs::create_directory_symlink(other_disk / "data", root_ / "data");
  std::string body = rz2::EncodeBody({Modify("/data/f.bin", 10, {{0, "ab"}}),
                                      AddFile("/data/new/added.txt", "new")});
  ASSERT_TRUE(Apply("3.1.0", body)) << sink_.At(2).size();
  EXPECT_EQ("ab23456789", ReadFileOrEmpty(other_disk / "data" / "f.bin"));
  EXPECT_EQ("new", ReadFileOrEmpty(other_disk / "data" / "new" / "added.txt"));
  // Both files are written where the link points, and the link itself is never replaced by a
  // directory.
  EXPECT_TRUE(fs::is_symlink(root_ / "data"));
}

// A patched file gets a new inode in its own folder: another name of the
// old file outside the game keeps the old bytes, for modified and added
// files alike; no temporary file stays behind.
TEST_F(PatchApplierTest, PatchedFileLeavesItsOtherNamesAlone) {
  const fs::path outside = temp_.path() / "outside";
  WriteFileOrDie(outside / "m.bin", "0123456789");
  WriteFileOrDie(outside / "a.bin", "old");
  // 0640 already includes owner write, so the patched file keeps exactly 0640.
  chmod((outside / "m.bin").c_str(), 0640);
  fs::create_hard_link(outside / "m.bin", root_ / "m.bin");
  fs::create_hard_link(outside / "a.bin", root_ / "a.bin");
  std::string body = rz2::EncodeBody(
      {Modify("/m.bin", 10, {{2, "xy"}}), AddFile("/a.bin", "new")});
  ASSERT_TRUE(Apply("3.2.0", body));
  EXPECT_EQ("01xy456789", Root("m.bin"));
  EXPECT_EQ("new", Root("a.bin"));
  EXPECT_EQ("0123456789", ReadFileOrEmpty(outside / "m.bin"));
  EXPECT_EQ("old", ReadFileOrEmpty(outside / "a.bin"));
  EXPECT_EQ(fs::perms(0640) | fs::perms::owner_write,
            fs::status(root_ / "m.bin").permissions());
  // Only m.bin and a.bin are left; no temporary file stays beside them.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(root_),
                             fs::directory_iterator()));
}

// A record that fails half-way leaves the old file as it was: the second
// chunk lies beyond the largest file this process may write.
TEST_F(PatchApplierTest, FailedWriteKeepsTheOldFile) {
  // 100 bytes with a 150-byte file size limit: the first chunk fits, but the second lands at
  // offset 2 + 200 = 202 and its write fails.
  WriteFileOrDie(root_ / "m.bin", std::string(100, 'o'));
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 150;
  // SIGXFSZ is ignored so that the oversized write returns an error instead of ending the process.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  bool applied =
      Apply("3.3.0",
            rz2::EncodeBody({Modify("/m.bin", 300, {{0, "zz"}, {200, "yy"}})}));
  // The limit and the handler are restored before any check, so a failing expectation cannot leave
  // them in force.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(applied);
  EXPECT_EQ(std::string(100, 'o'), Root("m.bin"));
  // The failed replacement leaves only m.bin, with no temporary file.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(root_),
                             fs::directory_iterator()));
}

TEST_F(PatchApplierTest, TrailingBytesAfterLastRecordAreIgnored) {
  std::string body = rz2::EncodeBody({AddFile("/t.txt", "data")});
  // Twelve bytes after the last record are not read as another record.
  ASSERT_TRUE(Apply("1.5.0", body + std::string(12, '\x7f')));
  EXPECT_EQ("data", Root("t.txt"));
  // A record without data as the very last one still applies.
  ASSERT_TRUE(Apply("1.5.1", rz2::EncodeBody({AddFile("/empty.txt", "")})));
  EXPECT_TRUE(fs::exists(root_ / "empty.txt"));
}

}  // namespace
