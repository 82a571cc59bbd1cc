/*
 * Checks splitting against the system's rules, the round trip from argv through the stored command
 * line back to the same arguments, and how the clean-up switch is found in any letter case and
 * position.
 */
#include "installer/bootstrap/bootstrap_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace installer {
namespace {

TEST(BootstrapConfigTest, SplitsAsTheSystemDoes) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> argv;
  } cases[] = {
      {u"qvdl_mini.exe", {u"qvdl_mini.exe"}},
      {u"\"C:/a b/qvdl_mini.exe\" a  b", {u"C:/a b/qvdl_mini.exe", u"a", u"b"}},
      // The program name takes no backslash rules.
      {u"\"x\\\"y z", {u"x\\", u"y", u"z"}},
      {u"p \"a b\" c\td", {u"p", u"a b", u"c", u"d"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},      // 2n+1 backslashes: literal
      {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},  // 2n: n, then quoting
      {u"p a\\b\\\\c", {u"p", u"a\\b\\\\c"}},    // not before a quote
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},        // "" inside quotes
      {u"p \"\"", {u"p", u""}},
  };
  for (const Case& c : cases) {
    // The narrowing copy turns each UTF-16 unit into one char, which is enough to name a failing
    // ASCII case.
    EXPECT_EQ(CommandLineToArgv(c.line), c.argv)
        << std::string(c.line.begin(), c.line.end());
  }
}

TEST(BootstrapConfigTest, ProcessCommandLineRoundTripsTheArguments) {
  const char* argv[] = {
      "/tmp/dir one/qvdl_mini.exe", "a", "b c", "say \"hi\"", "end\\", ""};
  ASSERT_TRUE(SetProcessCommandLine(6, argv));
  EXPECT_EQ(GetProcessCommandLine(),
            u"\"/tmp/dir one/qvdl_mini.exe\" a \"b c\" \"say \\\"hi\\\"\" "
            u"end\\ \"\"");
  std::vector<std::u16string> args = CommandLineToArgv(GetProcessCommandLine());
  EXPECT_EQ(args, (std::vector<std::u16string>{u"/tmp/dir one/qvdl_mini.exe",
                                               u"a", u"b c", u"say \"hi\"",
                                               u"end\\", u""}));
  // 0xff never starts a valid UTF-8 sequence, so DecodeUtf8 fails and nothing is stored.
  const char* bad[] = {"qvdl_mini.exe", "\xff"};
  EXPECT_FALSE(SetProcessCommandLine(2, bad));
}

TEST(BootstrapConfigTest, CleanupSwitchInAnyCaseAndPosition) {
  struct Case {
    const char16_t* line;
    BootstrapConfig::Operation operation;
  } cases[] = {
      {u"q --cleanup", BootstrapConfig::Operation::kCleanup},
      {u"q a --CleanUp b", BootstrapConfig::Operation::kCleanup},
      {u"q --system-level --chrome-sxs", BootstrapConfig::Operation::kInstall},
      {u"q --cleanup=1 -cleanup", BootstrapConfig::Operation::kInstall},
      {u"--cleanup", BootstrapConfig::Operation::kInstall},  // program name
  };
  for (const Case& c : cases) {
    BootstrapConfig config;
    ASSERT_TRUE(ParseBootstrapConfig(c.line, &config));
    // A failing case is identified by the length of its line.
    EXPECT_EQ(config.operation, c.operation) << std::u16string(c.line).size();
  }
  BootstrapConfig config;
  ASSERT_TRUE(ParseBootstrapConfig(u"q a", &config));
  // The program name counts, so "q a" gives two.
  EXPECT_EQ(config.argument_count, 2);
  ClearBootstrapConfig(&config);
  EXPECT_TRUE(config.arguments.empty());
  // An empty line is refused outright.
  EXPECT_FALSE(ParseBootstrapConfig(u"", &config));
}

}  // namespace
}  // namespace installer
