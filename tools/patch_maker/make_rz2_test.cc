// make_rz2 refuses what the launcher would refuse, with a clear message, and
// writes patches for any file name that the launcher then applies.

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "launcher/exe_patch_callback.h"
#include "launcher/patch_applier.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;
using suite_test::ReadFileOrEmpty;
using suite_test::WriteFileOrDie;

// Result of one run; `code` stays -1 when the tool could not be started or did not exit normally.
struct Outcome {
  int code = -1;
  std::string output;  // Standard output and error together.
};

// Runs make_rz2 with `args` (already quoted for the shell) in `dir`.
Outcome RunMakeRz2(const fs::path& dir, const std::string& args) {
  // The command first changes into `dir`, so relative names in `args` resolve there; 2>&1 puts the
  // error stream into the pipe, so failure messages land in `output`.
  const std::string command = "cd '" + dir.string() + "' && '" +
                              SUITE_TOOLS_DIR "/make_rz2' " + args + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return outcome;
  char buffer[4096];
  size_t n;
  // Reading until end of file drains the pipe before pclose waits for the tool, so a tool with a
  // lot of output cannot stall on a full pipe.
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    outcome.output.append(buffer, n);
  int status = pclose(pipe);
  // A tool killed by a signal gives -1, which stays apart from its own exit codes 0, 1 and 2.
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// ApplyPatchFile needs a callback; this one discards the launcher's messages.
class NullSink : public ExePatchCallbackInterface {
 public:
  void OnPatchMessage(int level, const std::u16string& text) override {}
};

TEST(MakeRz2Test, RefusesWhatTheLauncherRefuses) {
  suite_test::ScopedTempDir temp;
  WriteFileOrDie(temp.path() / "content.bin", "x");
  // Each case gives the version argument, the text of the description file and a piece of the
  // expected message. The strings are C++ literals, so in the file the second "climbs out" name
  // reads "/a\\..\\..\\x".
  const struct {
    const char* version;
    const char* description;
    const char* message;
  } kCases[] = {
      {"1.0", "addf /a content.bin\n", "bad version \"1.0\""},
      {"1.0.0.0", "addf /a content.bin\n", "bad version"},
      {"1.a.0", "addf /a content.bin\n", "bad version"},
      {"256.0.0", "addf /a content.bin\n", "bad version"},
      {"1.0.65536", "addf /a content.bin\n", "bad version"},
      {"-1.0.0", "addf /a content.bin\n", "bad version"},
      {"1.0.2", "addf /../x content.bin\n", "climbs out of the game root"},
      {"1.0.2", "addf \"/a\\\\..\\\\..\\\\x\" content.bin\n", "climbs out"},
      {"1.0.2", "addf /dir/ content.bin\n", "does not name a file"},
      {"1.0.2", "addf \"\" content.bin\n", "does not name a file"},
      {"1.0.2", "addf \"/a\\x00b\" content.bin\n", "NUL"},
      {"1.0.2", "addf /a missing.bin\n", "cannot read content file"},
      {"1.0.2", "addf /a content.bin extra\n", "one content file"},
      {"1.0.2", "addf \"/a content.bin\n", "missing closing quote"},
      {"1.0.2", "addf \"/a\\q\" content.bin\n", "unknown escape"},
      {"1.0.2", "modi /a 1x 0:content.bin\n", "new length"},
      {"1.0.2", "modi /a 1 x:content.bin\n", "bad chunk"},
      {"1.0.2", "modi /a 99999999999 0:content.bin\n", "new length"},
      {"1.0.2", "copy /a content.bin\n", "unknown kind \"copy\""},
  };
  // Every refused case must exit with 1, name its fault and leave no out.rz2 behind, so a refused
  // description never produces a partial patch.
  for (const auto& c : kCases) {
    WriteFileOrDie(temp.path() / "patch.txt", c.description);
    Outcome outcome = RunMakeRz2(
        temp.path(), std::string("out.rz2 '") + c.version + "' patch.txt");
    EXPECT_EQ(1, outcome.code) << c.version << " " << c.description;
    EXPECT_NE(std::string::npos, outcome.output.find(c.message))
        << outcome.output;
    EXPECT_FALSE(fs::exists(temp.path() / "out.rz2")) << c.description;
  }
  // A missing description argument is a usage error and gives 2, unlike the 1 for a bad
  // description.
  EXPECT_EQ(2, RunMakeRz2(temp.path(), "out.rz2 1.0.2").code);
  Outcome help = RunMakeRz2(temp.path(), "--help");
  EXPECT_EQ(0, help.code);
  EXPECT_NE(std::string::npos, help.output.find("addf <name> <content file>"));
  EXPECT_NE(std::string::npos, help.output.find("\\xHH"));
}

TEST(MakeRz2Test, AnyFileNameReachesTheLauncher) {
  suite_test::ScopedTempDir temp;
  const fs::path work = temp.path() / "work";
  const fs::path root = temp.path() / "qv3";
  WriteFileOrDie(work / "new files" / "a b.bin", "spaced");
  WriteFileOrDie(work / "quote.bin", "quoted");
  WriteFileOrDie(work / "chunk one.bin", "XY");
  WriteFileOrDie(root / "old file.dat", "0123456789");
  // Names with blanks, escaped quotes and a '#' inside quotes (not taken as a comment), plus a
  // token mixing quoted and unquoted pieces; the blank line must be skipped.
  WriteFileOrDie(work / "patch.txt",
                 "# names with blanks, quotes, '#' and any byte\n"
                 "addf \"/data dir/my file.txt\" \"new files/a b.bin\"\n"
                 "addf \"/say \\\"hi\\\" #1\" quote.bin\n"
                 "addf /tab\"\\t\"and\\x41 quote.bin\n"
                 "\n"
                 "modi \"/old file.dat\" 6 2:\"chunk one.bin\"\n");
  // Version 1.0.2 matches 0x01000002 passed below: 1 in the top byte, 0 in the next, 2 in the low
  // 16 bits. This fits the refusal of 256 for the first part and 65536 for the third.
  Outcome outcome = RunMakeRz2(work, "patch1.0.2.rz2 1.0.2 patch.txt");
  ASSERT_EQ(0, outcome.code) << outcome.output;

  NullSink sink;
  ASSERT_TRUE(ApplyPatchFile("patch1.0.2.rz2", 0x01000002, work.string(),
                             root.string() + "/", &sink));
  EXPECT_EQ("spaced", ReadFileOrEmpty(root / "data dir" / "my file.txt"));
  EXPECT_EQ("quoted", ReadFileOrEmpty(root / "say \"hi\" #1"));
  // The \t inside quotes became a tab, while the \x41 outside quotes stayed as its four literal
  // characters.
  EXPECT_EQ("quoted", ReadFileOrEmpty(root / "tab\tand\\x41"));
  // The file is cut to 6 bytes ("012345"), then "XY" is written after a gap of 2 from the start,
  // giving "01XY45".
  EXPECT_EQ("01XY45", ReadFileOrEmpty(root / "old file.dat"));
}

}  // namespace
