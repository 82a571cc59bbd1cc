/*
 * Uses gtest to check switch parsing (prefixes, case, values and the terminator), the handling of
 * duplicates, CommandLineToArgvW-style splitting, quoting that survives a round trip, selective
 * copying of switches, and the once-only process-wide setup.
 */
#include "base/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "base/files/file_path.h"

namespace base {
namespace {

TEST(CommandLineTest, SwitchPrefixesCaseAndValues) {
  const char* const argv[] = {"prog",     "--Open_Patch_Module",
                              "-v=2",     "/CHANNEL=Ab",
                              "arg1",     "--x=a=b",
                              "-",        "/",
                              "--",       "--not-a-switch",
                              "/tmp/file"};
  CommandLine cl(static_cast<int>(std::size(argv)), argv);
  EXPECT_EQ("prog", cl.GetProgram().value());
  EXPECT_TRUE(cl.HasSwitch("open_patch_module"));
  EXPECT_TRUE(cl.HasSwitch("OPEN_PATCH_MODULE"));
  EXPECT_EQ("2", cl.GetSwitchValueASCII("v"));
  // Names are lower-cased, values kept as written.
  EXPECT_EQ("Ab", cl.GetSwitchValueASCII("channel"));
  EXPECT_EQ("a=b", cl.GetSwitchValueASCII("x"));
  EXPECT_FALSE(cl.HasSwitch("not-a-switch"));
  // The four switches are open_patch_module, v, channel and x; "--not-a-switch" follows the
  // terminator.
  EXPECT_EQ(4u, cl.GetSwitches().size());
  // A lone prefix is an argument; "--" ends switch parsing and is dropped
  // from GetArgs().
  const std::vector<std::string> expected_args = {
      "arg1", "-", "/", "--not-a-switch", "/tmp/file"};
  // "/tmp/file" is kept as an argument only because it follows "--"; before it, the path would be
  // read as a switch.
  EXPECT_EQ(expected_args, cl.GetArgs());
}

TEST(CommandLineTest, LaterDuplicateOverwrites) {
  const char* const argv[] = {"p", "--Mode=1", "/mode=2", "-MODE"};
  CommandLine cl(4, argv);
  // All three entries map to the key "mode". The last one, "-MODE", has no value, so "" replaces
  // "2".
  EXPECT_EQ("", cl.GetSwitchValueNative("mode"));
  EXPECT_EQ(1u, cl.GetSwitches().size());
}

struct SplitCase {
  const char16_t* input;
  std::vector<std::string> argv;
};

TEST(CommandLineTest, FromStringFollowsCommandLineToArgvW) {
  // For the input p a\\"b c", two backslashes before a quote leave one, and quoting turns on, so
  // the blank is kept: a\b c.
  const SplitCase cases[] = {
      {u"prog", {"prog"}},
      {u"prog  a  ", {"prog", "a"}},
      // The program name ends at the next quote; backslashes are literal.
      {u"\"C:\\Program Files\\x.exe\" a", {"C:\\Program Files\\x.exe", "a"}},
      {u"p \"a b\" c\td", {"p", "a b", "c", "d"}},
      // 2n backslashes + quote: n backslashes, quote toggles.
      {u"p a\\\\\"b c\"", {"p", "a\\b c"}},
      // 2n+1 backslashes + quote: n backslashes and a literal quote.
      {u"p a\\\\\\\"b", {"p", "a\\\"b"}},
      // Backslashes not before a quote are literal.
      {u"p a\\b\\\\c", {"p", "a\\b\\\\c"}},
      // "" inside quotes gives a quote (and leaves the quoted part).
      {u"p \"a\"\"b\"", {"p", "a\"b"}},
      {u"p \"\"", {"p", ""}},
      {u"p \"\"\"a\"", {"p", "\"a"}},
      {u"p \"unterminated arg", {"p", "unterminated arg"}},
  };
  for (const SplitCase& c : cases) {
    std::u16string input(c.input);
    // Each UTF-16 unit is narrowed to one char, which is exact here because every input is ASCII.
    std::string narrow(input.begin(), input.end());
    EXPECT_EQ(c.argv, CommandLine::SplitCommandLineString(narrow)) << narrow;
  }
}

TEST(CommandLineTest, FromStringParsesSwitches) {
  // The quotes inside the switch toggle quoting in the middle of the argument, so the blank stays
  // and the value is C:\a b\c.7z.
  CommandLine cl = CommandLine::FromString(
      u"\"d:\\game\\setup.exe\" --install-archive=\"C:\\a b\\c.7z\" "
      u"/Auto_Start_Download x \"y z\"");
  EXPECT_EQ("d:\\game\\setup.exe", cl.GetProgram().value());
  EXPECT_EQ("C:\\a b\\c.7z", cl.GetSwitchValueNative("install-archive"));
  EXPECT_TRUE(cl.HasSwitch("auto_start_download"));
  EXPECT_EQ((std::vector<std::string>{"x", "y z"}), cl.GetArgs());
  // A whitespace-only string leaves the program empty.
  EXPECT_TRUE(CommandLine::FromString(u"   ").GetProgram().empty());
  // Non-ASCII values come through as UTF-8.
  CommandLine wide = CommandLine::FromString(u"p --name=\u6e38\u620f");
  EXPECT_EQ("\xe6\xb8\xb8\xe6\x88\x8f", wide.GetSwitchValueNative("name"));
  // The value is not ASCII, so the ASCII getter returns "".
  EXPECT_EQ("", wide.GetSwitchValueASCII("name"));
}

TEST(CommandLineTest, GetCommandLineStringQuotesAndRoundTrips) {
  CommandLine cl(FilePath("/opt/my game/launcher.exe"));
  cl.AppendSwitch("Auto_Start_Download");
  cl.AppendSwitchASCII("channel", "123.4");
  cl.AppendSwitchNative("path", "a b\\");
  cl.AppendSwitchNative("quote", "say \"hi\\\"");
  cl.AppendArg("plain");
  cl.AppendArg("with space");
  cl.AppendArg("tab\there");
  // "a b\" has a blank, so it is quoted, and its trailing backslash is doubled before the closing
  // quote. In say "hi\", each quote becomes \", and the backslash before the last quote is
  // doubled.
  EXPECT_EQ(
      "\"/opt/my game/launcher.exe\" --auto_start_download --channel=123.4 "
      "--path=\"a b\\\\\" --quote=\"say \\\"hi\\\\\\\"\" plain "
      "\"with space\" \"tab\there\"",
      cl.GetCommandLineString());

  // Parsing the output back must give the same switches, arguments and program.
  CommandLine parsed = CommandLine::FromString(cl.GetCommandLineString());
  EXPECT_EQ(cl.GetSwitches(), parsed.GetSwitches());
  EXPECT_EQ(cl.GetArgs(), parsed.GetArgs());
  EXPECT_EQ(cl.GetProgram(), parsed.GetProgram());
  // Switches go before arguments.
  cl.AppendSwitch("late");
  // The program is at 0 and the four switches at 1 to 4, so the new switch goes in at 5, ahead of
  // "plain".
  EXPECT_EQ("--late", cl.argv()[5]);
}

TEST(CommandLineTest, CopySwitchesFromCopiesOnlyPresentOnes) {
  const char* const argv[] = {"launcher", "--v=1", "--enable-logging",
                              "--other"};
  CommandLine source(4, argv);
  static const char* const kForward[] = {"enable-logging", "v", "vmodule"};
  CommandLine child(FilePath("QVFetra.exe"));
  child.AppendSwitchASCII("channel", "x");
  child.CopySwitchesFrom(source, kForward, std::size(kForward));
  // "vmodule" is absent from the source and is skipped. The copied switches follow the list order
  // and come after the existing --channel.
  EXPECT_EQ("QVFetra.exe --channel=x --enable-logging --v=1",
            child.GetCommandLineString());
}

TEST(CommandLineTest, ProcessCommandLineInitOnce) {
  // Clears any earlier global so that the first Init below succeeds.
  CommandLine::Reset();
  const char* const argv1[] = {"first", "--a"};
  const char* const argv2[] = {"second", "--b"};
  EXPECT_TRUE(CommandLine::Init(2, argv1));
  EXPECT_FALSE(CommandLine::Init(2, argv2));
  EXPECT_TRUE(CommandLine::ForCurrentProcess()->HasSwitch("a"));
  CommandLine::Reset();
  // Without argv the kernel's copy of this process's arguments is used.
  EXPECT_TRUE(CommandLine::Init(0, nullptr));
  EXPECT_NE(std::string::npos,
            CommandLine::ForCurrentProcess()->GetProgram().value().find(
                "base_unittests"));
  // Resets so the global does not carry over into other tests.
  CommandLine::Reset();
}

}  // namespace
}  // namespace base
