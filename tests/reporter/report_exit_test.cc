// A program that returns from main with usage reports in flight: reports
// that a collector answers in time are all delivered, in order; those it
// keeps waiting are abandoned, and the process neither crashes nor hangs.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;

class ReportExitTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(collector_.Start());
    suite_test::WriteFileOrDie(
        settings_,
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n[reporter]\nstatisticsHost=" + collector_.host() + "/report\n");
  }

  suite_test::TestServer collector_;
  suite_test::ScopedTempDir dir_;
  const fs::path settings_ = dir_.path() / "settings.ini";
};

// The program's last reports are still under way when it returns; a
// collector that answers each after 300 ms receives every one of them, in
// the order they were sent. Delivered reports write nothing to standard
// error: no dump of the connections buries the lines that explain a
// failure.
TEST_F(ReportExitTest, ReportsAnsweredInTimeAllArriveInOrder) {
  collector_.SetRules(R"({"/report": {"delay_ms": 300}})");
  const fs::path errors = dir_.path() / "probe.err";
  for (int run = 0; run < 3; ++run) {
    suite_test::ChildProgram probe(
        {SUITE_TEST_DIR "/report_exit_probe", settings_.string(), "4"},
        {.stdout_file = dir_.path() / "probe.out", .stderr_file = errors});
    EXPECT_EQ(0, probe.WaitForExit(std::chrono::seconds(30)).value_or(-1));
    EXPECT_EQ("", suite_test::ReadFileOrEmpty(errors)) << "run " << run;
  }
  std::vector<std::string> received;
  for (const auto& post : collector_.Posts()) {
    size_t at = post.body.find("\"msg\": \"");
    received.push_back(at == std::string::npos ? post.body
                                               : post.body.substr(at + 8, 1));
  }
  EXPECT_EQ(received, (std::vector<std::string>{"0", "1", "2", "3", "0", "1",
                                                "2", "3", "0", "1", "2", "3"}));
}

TEST_F(ReportExitTest, ReturningFromMainWithReportsInFlightEndsCleanly) {
  // The collector keeps every report waiting far longer than the program
  // lives.
  collector_.SetRules(R"({"/report": {"delay_ms": 20000}})");
  const fs::path& settings = settings_;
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
