/*
 * Checks that held lines are written before a line written at once and in their order, and that a
 * process exiting with lines still held writes them out.
 */
#include "fetra/src/diagnostic_lines.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_server.h"

namespace fetra {
namespace {

TEST(DiagnosticLinesTest, HeldLinesComeFirstAndInOrder) {
  testing::internal::CaptureStdout();
  // Lines "file a" and "file b" stay held until the kAtOnce line flushes them ahead of "end".
  WriteDiagnosticLine(std::cout, "file a", LineTiming::kMayWait);
  WriteDiagnosticLine(std::cout, "file b", LineTiming::kMayWait);
  WriteDiagnosticLine(std::cout, "end", LineTiming::kAtOnce);
  WriteDiagnosticLine(std::cout, "file c", LineTiming::kMayWait);
  // Flushes "file c" and empties the shared buffer, so later tests start with nothing held.
  WriteHeldLines();
  EXPECT_EQ("file a\nfile b\nend\nfile c\n",
            testing::internal::GetCapturedStdout());
}

// A process that exits with lines still held writes them on its way out.
TEST(DiagnosticLinesTest, HeldLinesAreWrittenAtExit) {
  suite_test::ScopedTempDir dir;
  const std::string out = (dir.path() / "stdout.txt").string();
  // The child redirects stdout to a file; its std::exit runs the handler registered by the held
  // line, while _Exit(3) skips handlers and gives a different exit code if freopen fails.
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout))
          std::_Exit(3);
        WriteDiagnosticLine(std::cout, "last file", LineTiming::kMayWait);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // The parent reads the child's file to see the line written at exit.
  EXPECT_EQ("last file\n",
            suite_test::ReadFileOrEmpty(dir.path() / "stdout.txt"));
}

}  // namespace
}  // namespace fetra
