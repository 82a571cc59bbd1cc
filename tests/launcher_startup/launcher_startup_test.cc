// Start-up and shutdown of real launcher.exe processes laid out in temp
// folders: the single-instance rule, leftover workers killed by name, the
// crash reporter, and exit code 0 on every path.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A program started in the background with its output in files, from the
// root folder (the launcher must find its folder itself).
class Program {
 public:
  Program(const fs::path& exe,
          const fs::path& output_dir,
          std::vector<std::string> args = {})
      : out_(output_dir / (exe.filename().string() + ".out")),
        err_(output_dir / (exe.filename().string() + ".err")),
        program_(
            Argv(exe, std::move(args)),
            {.working_dir = "/", .stdout_file = out_, .stderr_file = err_}) {
    EXPECT_TRUE(program_.started()) << exe;
  }

  pid_t pid() const { return program_.pid(); }
  std::string Stdout() const { return suite_test::ReadFileOrEmpty(out_); }
  std::string Stderr() const { return suite_test::ReadFileOrEmpty(err_); }

  // Waits until standard error holds `text`; false after `timeout` or when
  // the program ended first.
  bool WaitForStderr(const std::string& text,
                     milliseconds timeout = milliseconds(30000)) {
    suite_test::WaitUntil(
        [&] {
          return Stderr().find(text) != std::string::npos ||
                 program_.HasEnded();
        },
        timeout);
    return Stderr().find(text) != std::string::npos;
  }

  bool HasEnded() { return program_.HasEnded(); }

  // The exit code once ended (1 for SIGKILL and SIGTERM, 128 + the signal
  // for other signals), -1 on timeout.
  int Wait(milliseconds timeout = milliseconds(30000)) {
    return program_.WaitForExit(timeout).value_or(-1);
  }

  // SIGTERM, then the exit code.
  int Terminate() {
    program_.Signal(SIGTERM);
    return Wait();
  }

 private:
  static std::vector<std::string> Argv(const fs::path& exe,
                                       std::vector<std::string> args) {
    args.insert(args.begin(), exe.string());
    return args;
  }

  fs::path out_;
  fs::path err_;
  suite_test::ChildProgram program_;
};

// The exit code of a program killed with SIGKILL.
constexpr int kKilled = 1;

// The signals process `pid` catches, as a mask of bit (signal - 1).
uint64_t CaughtSignals(pid_t pid) {
  const std::string status =
      suite_test::ReadFileOrEmpty("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigCgt:");
  return at == std::string::npos
             ? 0
             : strtoull(status.c_str() + at + 7, nullptr, 16);
}

constexpr char kReady[] = "install state 1";
// The caption of the second instance's box.
constexpr char kBoxCaption[] = "提示";

// The box of a second instance once it is painted (a screenshot named
// `picture` under the test's artifacts shows it); "" when none appeared.
std::string WaitForSecondInstanceBox(const std::string& picture) {
  const std::string box = suite_test::WaitForWindow(kBoxCaption);
  if (box.empty())
    return box;
  EXPECT_TRUE(suite_test::ScreenshotOfPaintedWindow(
      box, suite_test::ArtifactDir("launcher_startup") / picture));
  return box;
}

// Clicks the box's OK button: the one button, along the bottom of the box.
void ClickOk(const std::string& box) {
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(box, &x, &y, &w, &h));
  suite_test::ClickInWindow(box, w / 2, h - 20);
}

// A copy of sleep(1) named `name` in `dir`, running.
std::unique_ptr<Program> StartFakeWorker(const fs::path& dir,
                                         const std::string& name) {
  fs::create_directories(dir);
  if (!fs::exists(dir / name))
    fs::copy_file("/bin/sleep", dir / name);
  auto worker = std::make_unique<Program>(dir / name, dir,
                                          std::vector<std::string>{"60"});
  // Wait until the exec has happened, so the name is visible.
  EXPECT_TRUE(suite_test::WaitUntil(
      [&] {
        std::error_code ec;
        return fs::read_symlink(
                   "/proc/" + std::to_string(worker->pid()) + "/exe", ec)
                   .filename() == name;
      },
      milliseconds(30000)));
  return worker;
}

// The crash reports written beside the launcher in `dir`, for messages.
std::string CrashReports(const fs::path& dir) {
  std::string text;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir / "crashes", ec))
    text += suite_test::ReadFileOrEmpty(entry.path());
  return text;
}

class LauncherStartupTest : public testing::Test {
 protected:
  // The launcher shows its main window on a display of its own.
  static void SetUpTestSuite() {
    display_ = new suite_test::XDisplay();
    if (!display_->Start())
      GTEST_FAIL() << "Xvfb did not start";
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  static suite_test::XDisplay* display_;
  fs::path LayOut(const std::string& name) {
    fs::path dir = temp_.path() / name;
    suite_test::LayOutLauncherDir(dir, "[common]\nca_file=\n");
    return dir;
  }
  suite_test::ScopedTempDir temp_;
};

suite_test::XDisplay* LauncherStartupTest::display_ = nullptr;

TEST_F(LauncherStartupTest, OneInstancePerPath) {
  fs::path a = LayOut("A");
  fs::path b = LayOut("B");
  Program first(a / "launcher.exe", temp_.path());
  ASSERT_TRUE(first.WaitForStderr(kReady)) << first.Stderr();
  // The UI step made the launcher's folder the current directory.
  EXPECT_EQ(a,
            fs::read_symlink("/proc/" + std::to_string(first.pid()) + "/cwd"));

  // A worker running now must survive a second start.
  auto worker = StartFakeWorker(temp_.path() / "w", "QVFetra.exe");
  fs::path second_out = temp_.path() / "second";
  fs::create_directories(second_out);
  Program second(a / "launcher.exe", second_out);
  // The second start shows the system box and waits for its OK.
  const std::string box = WaitForSecondInstanceBox("second_instance_box.png");
  ASSERT_FALSE(box.empty()) << second.Stderr();
  EXPECT_FALSE(second.HasEnded());
  ClickOk(box);
  EXPECT_EQ(0, second.Wait());
  EXPECT_TRUE(suite_test::WaitForWindowGone(kBoxCaption));
  EXPECT_EQ(std::string::npos, second.Stderr().find(kReady));
  EXPECT_FALSE(worker->HasEnded());
  EXPECT_FALSE(first.HasEnded());

  // Another folder runs side by side (and kills the worker at its start).
  Program other(b / "launcher.exe", temp_.path());
  ASSERT_TRUE(other.WaitForStderr(kReady)) << other.Stderr();
  EXPECT_FALSE(first.HasEnded());

  EXPECT_EQ(0, first.Terminate());
  // After the first has ended, a new start from its path works.
  fs::path third_out = temp_.path() / "third";
  fs::create_directories(third_out);
  Program third(a / "launcher.exe", third_out);
  ASSERT_TRUE(third.WaitForStderr(kReady)) << third.Stderr();
  EXPECT_EQ(0, third.Terminate());
  EXPECT_EQ(0, other.Terminate());
}

// A request to end answers the second instance's box: it ends with 0.
TEST_F(LauncherStartupTest, SigtermEndsTheSecondInstanceBox) {
  fs::path dir = LayOut("B");
  Program first(dir / "launcher.exe", temp_.path());
  ASSERT_TRUE(first.WaitForStderr(kReady)) << first.Stderr();
  fs::path second_out = temp_.path() / "second";
  fs::create_directories(second_out);
  Program second(dir / "launcher.exe", second_out);
  const std::string box = WaitForSecondInstanceBox("second_instance_term.png");
  ASSERT_FALSE(box.empty()) << second.Stderr();
  EXPECT_EQ(0, second.Terminate()) << second.Stderr();
  EXPECT_TRUE(suite_test::WaitForWindowGone(kBoxCaption));
  EXPECT_FALSE(first.HasEnded());
  EXPECT_EQ(0, first.Terminate());
}

TEST_F(LauncherStartupTest, KillsLeftoverWorkersByExactName) {
  fs::path dir = LayOut("L");
  auto fetra = StartFakeWorker(temp_.path() / "w1", "QVFetra.exe");
  auto unzip = StartFakeWorker(temp_.path() / "w2" / "sub", "QVUnZip.exe");
  auto lower = StartFakeWorker(temp_.path() / "w3", "qvfetra.exe");

  Program launcher(dir / "launcher.exe", temp_.path());
  ASSERT_TRUE(launcher.WaitForStderr(kReady)) << launcher.Stderr();
  EXPECT_EQ(kKilled, fetra->Wait());
  EXPECT_EQ(kKilled, unzip->Wait());
  EXPECT_FALSE(lower->HasEnded());

  // Workers started while it runs are killed at shutdown.
  auto late = StartFakeWorker(temp_.path() / "w4", "QVUnZip.exe");
  EXPECT_EQ(0, launcher.Terminate());
  EXPECT_EQ(kKilled, late->Wait());
  EXPECT_FALSE(lower->HasEnded());
}

TEST_F(LauncherStartupTest, CrashReporterOptional) {
  fs::path without = LayOut("N");
  fs::remove(without / "Bugsnare_PC3.dll");
  Program plain(without / "launcher.exe", temp_.path());
  ASSERT_TRUE(plain.WaitForStderr(kReady)) << plain.Stderr();
  EXPECT_EQ(0, plain.Terminate());

  // With the library, a crash leaves a report beside the launcher.
  fs::path with = LayOut("C");
  Program crashing(with / "launcher.exe", temp_.path());
  ASSERT_TRUE(crashing.WaitForStderr(kReady)) << crashing.Stderr();
  kill(crashing.pid(), SIGSEGV);
  EXPECT_EQ(128 + SIGSEGV, crashing.Wait());
  EXPECT_NE(std::string::npos,
            crashing.Stdout().find("crashCallBack\nuser postCallBack  "
                                   "code = 0 filename = " +
                                   (with / "crashes").string()));
  ASSERT_TRUE(fs::is_directory(with / "crashes"));
  EXPECT_FALSE(fs::is_empty(with / "crashes"));
}

// A request to end while the launcher is still starting ends it as one
// later does, with 0: the request to end is the first signal it takes,
// before its crash reporter and its toolkit start. (The C library's own
// real-time signals, which threads may take first, do not count.)
TEST_F(LauncherStartupTest, EndsWithZeroOnSigtermDuringStartUp) {
  fs::path dir = LayOut("T");
  Program launcher(dir / "launcher.exe", temp_.path());
  constexpr uint64_t kStandardSignals = (uint64_t{1} << 31) - 1;
  uint64_t caught = 0;
  ASSERT_TRUE(suite_test::WaitUntil(
      [&] {
        caught = CaughtSignals(launcher.pid()) & kStandardSignals;
        return caught != 0;
      },
      milliseconds(30000)))
      << launcher.Stderr();
  kill(launcher.pid(), SIGTERM);
  EXPECT_TRUE(caught & (uint64_t{1} << (SIGTERM - 1))) << std::hex << caught;
  EXPECT_EQ(0, launcher.Wait()) << launcher.Stderr();
}

TEST_F(LauncherStartupTest, SendsTheStartEvent) {
  suite_test::TestServer stats;
  ASSERT_TRUE(stats.Start());
  fs::path dir = temp_.path() / "S";
  suite_test::LayOutLauncherDir(
      dir, "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
               "\n[reporter]\nstatisticsHost=" + stats.host() + "\n");
  Program launcher(dir / "launcher.exe", temp_.path());
  ASSERT_TRUE(launcher.WaitForStderr(kReady)) << launcher.Stderr();
  EXPECT_TRUE(suite_test::WaitUntil(
      [&] {
        for (const auto& post : stats.Posts()) {
          if (post.body.find("\"new_launcher\"") != std::string::npos &&
              post.body.find("\"start\"") != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      milliseconds(30000)));
  // Ends cleanly although the quit event may still be on its way.
  EXPECT_EQ(0, launcher.Terminate()) << CrashReports(dir);
}

}  // namespace
