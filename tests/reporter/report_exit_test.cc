// A program that returns from main with usage reports in flight ends
// cleanly: the reports are abandoned, the process neither crashes nor
// hangs.

#include <chrono>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;

TEST(ReportExitTest, ReturningFromMainWithReportsInFlightEndsCleanly) {
  suite_test::TestServer collector;
  ASSERT_TRUE(collector.Start());
  // The collector keeps every report waiting far longer than the program
  // lives.
  collector.SetRules(R"({"/report": {"delay_ms": 20000}})");
  suite_test::ScopedTempDir dir;
  const fs::path settings = dir.path() / "settings.ini";
  suite_test::WriteFileOrDie(
      settings,
      "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
          "\n[reporter]\nstatisticsHost=" + collector.host() + "/report\n");
  for (int run = 0; run < 20; ++run) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, suite_test::RunProgram({SUITE_TEST_DIR "/report_exit_probe",
                                         settings.string(), "8"},
                                        30))
        << "run " << run;
    // Abandoned, not waited for: the collector never answers in time.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(10))
        << "run " << run;
  }
}

}  // namespace
