/*
 * Checks the logging macros by sending every formatted line to CaptureLine, which appends it to
 * the fixture's vector through g_lines. SetUp installs the handler and saves the minimum level.
 * TearDown removes the handler and restores the level and the verbose settings, so each test
 * starts from the defaults. The tests cover the line layout, level filtering, per-file verbose
 * levels, pattern matching and fatal checks.
 */
#include "base/logging.h"

#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/threading/platform_thread.h"

namespace logging {
namespace {

// Points at the running fixture's lines_ only between SetUp and TearDown; CaptureLine writes
// through it without a null test.
std::vector<std::string>* g_lines = nullptr;

bool CaptureLine(int severity,
                 const char* file,
                 int line,
                 size_t message_start,
                 const std::string& str) {
  g_lines->push_back(str);
  // Returning true swallows the line, the same convention the handler in the death test uses.
  return true;
}

class LoggingTest : public testing::Test {
 protected:
  void SetUp() override {
    g_lines = &lines_;
    SetLogMessageHandler(&CaptureLine);
    saved_level_ = GetMinLogLevel();
  }
  void TearDown() override {
    SetLogMessageHandler(nullptr);
    SetMinLogLevel(saved_level_);
    // Undoes the --v and --vmodule settings that VerboseLevelsAndVmodule installs; otherwise later
    // tests would see VLOG(1) as on.
    SetVerboseSettings("", "");
    g_lines = nullptr;
  }
  std::vector<std::string> lines_;
  int saved_level_ = 0;
};

TEST_F(LoggingTest, LineFormat) {
  LOG(WARNING) << "hello " << 42 << " " << std::u16string(u"\u4e2d");
  ASSERT_EQ(1u, lines_.size());
  // Expects the pid and thread id, a four-digit and a six-digit field with three digits of
  // milliseconds, then the level, file and line; the UTF-16 text must come out as UTF-8.
  std::regex format(
      "\\[([0-9]+):([0-9]+):[0-9]{4}/[0-9]{6}\\.[0-9]{3}:WARNING:"
      "logging_test\\.cc\\([0-9]+\\)\\] hello 42 \xe4\xb8\xad\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines_[0], match, format)) << lines_[0];
  EXPECT_EQ(std::to_string(getpid()), match[1].str());
  EXPECT_EQ(std::to_string(base::PlatformThread::CurrentId()), match[2].str());

  // PLOG appends the text and number of errno, so ENOENT gives "No such file or directory (2)".
  errno = ENOENT;
  PLOG(ERROR) << "open";
  ASSERT_EQ(2u, lines_.size());
  EXPECT_NE(std::string::npos, lines_[1].find(":ERROR:logging_test.cc("));
  EXPECT_NE(std::string::npos,
            lines_[1].find("] open: No such file or directory (2)\n"));
}

TEST_F(LoggingTest, MinLevelAndLazyEvaluation) {
  SetMinLogLevel(LOG_ERROR);
  int evaluated = 0;
  auto side_effect = [&] { return ++evaluated; };
  LOG(INFO) << side_effect();
  LOG(WARNING) << side_effect();
  LOG_IF(ERROR, false) << side_effect();
  LOG(ERROR) << "kept";
  // Below the minimum level the streamed expressions are never evaluated, and neither are those of
  // a false LOG_IF.
  EXPECT_EQ(0, evaluated);
  ASSERT_EQ(1u, lines_.size());
  EXPECT_NE(std::string::npos, lines_[0].find("] kept"));
}

TEST_F(LoggingTest, VerboseLevelsAndVmodule) {
  EXPECT_TRUE(VLOG_IS_ON(0));
  EXPECT_FALSE(VLOG_IS_ON(1));
  VLOG(0) << "zero";
  VLOG(1) << "one";
  ASSERT_EQ(1u, lines_.size());
  // VLOG(0) is an INFO line.
  EXPECT_NE(std::string::npos, lines_[0].find(":INFO:"));

  const char* const argv[] = {"prog", "--v=1",
                              "--vmodule=other=3,logging_te?t=2"};
  base::CommandLine command_line(3, argv);
  InitVerboseFromCommandLine(command_line);
  // --v=1 shows up as a minimum level of -1, and the ? in logging_te?t lets that pattern match
  // this file.
  EXPECT_EQ(-1, GetMinLogLevel());
  EXPECT_EQ(2, GetVlogLevel(__FILE__));
  EXPECT_EQ(3, GetVlogLevel("/src/dir/other.cc"));
  EXPECT_EQ(3, GetVlogLevel("other-inl.h"));
  EXPECT_EQ(1, GetVlogLevel("/src/unrelated.cc"));
  VLOG(2) << "two";
  VLOG(3) << "three";
  // VLOG(3) is dropped because this file's level is 2.
  ASSERT_EQ(2u, lines_.size());
  EXPECT_NE(std::string::npos, lines_[1].find(":VERBOSE2:"));

  // Patterns with a slash match the path.
  SetVerboseSettings("", "*/net/*=4,foo*=1");
  EXPECT_EQ(4, GetVlogLevel("src/net/socket.cc"));
  // Backslashes in the path count as slashes.
  EXPECT_EQ(4, GetVlogLevel("src\\net\\socket.cc"));
  EXPECT_EQ(1, GetVlogLevel("a/foobar.cc"));
  EXPECT_EQ(GetVlogVerbosity(), GetVlogLevel("a/barfoo.cc"));
}

TEST(LoggingMatchTest, MatchVlogPattern) {
  EXPECT_TRUE(MatchVlogPattern("foo", "foo"));
  EXPECT_TRUE(MatchVlogPattern("foo", "f*"));
  EXPECT_TRUE(MatchVlogPattern("foo", "*o"));
  EXPECT_TRUE(MatchVlogPattern("foo", "f?o"));
  EXPECT_TRUE(MatchVlogPattern("", "*"));
  EXPECT_FALSE(MatchVlogPattern("foo", "fo"));
  EXPECT_FALSE(MatchVlogPattern("foo", "?"));
  EXPECT_FALSE(MatchVlogPattern("foo", "b*"));
  EXPECT_TRUE(MatchVlogPattern("a/b\\c", "a\\b/c"));
}

TEST(LoggingDeathTest, CheckFailureLogsConditionAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int value = 3;
  EXPECT_DEATH(CHECK(value == 4) << "extra",
               "Check failed: value == 4\\. extra");
  // CHECK_EQ adds both operand values, here 3 vs. 4.
  EXPECT_DEATH(CHECK_EQ(value, 4), "Check failed: value == 4 \\(3 vs\\. 4\\)");
  EXPECT_DEATH(LOG(FATAL) << "boom",
               ":FATAL:logging_test\\.cc\\([0-9]+\\)\\] boom");
  // A handler that swallows the line does not stop the abort.
  EXPECT_DEATH(
      {
        SetLogMessageHandler([](int, const char*, int, size_t,
                                const std::string&) { return true; });
        CHECK(false);
      },
      "Check failed: false\\. ");
  CHECK(value == 3);
  CHECK_LT(value, 4) << "not evaluated";
}

}  // namespace
}  // namespace logging
