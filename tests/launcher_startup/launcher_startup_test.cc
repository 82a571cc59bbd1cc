// Start-up and shutdown of real launcher.exe processes laid out in temp
// folders: the single-instance rule, leftover workers killed by name, the
// crash reporter, and exit code 0 on every path.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A program started in the background with its output in files.
class Program {
 public:
  Program(const fs::path& exe,
          const fs::path& output_dir,
          std::vector<std::string> args = {})
      : out_(output_dir / (exe.filename().string() + ".out")),
        err_(output_dir / (exe.filename().string() + ".err")) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Started from elsewhere: the launcher must find its folder itself.
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    std::string path = exe.string();
    std::vector<char*> argv = {path.data()};
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(0, posix_spawn(&pid_, path.c_str(), &actions, nullptr,
                             argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  std::string Stdout() const { return suite_test::ReadFileOrEmpty(out_); }
  std::string Stderr() const { return suite_test::ReadFileOrEmpty(err_); }

  // Waits until standard error holds `text`; false after `timeout` or when
  // the program ended first.
  bool WaitForStderr(const std::string& text,
                     milliseconds timeout = milliseconds(15000)) {
    auto deadline = steady_clock::now() + timeout;
    while (steady_clock::now() < deadline) {
      if (Stderr().find(text) != std::string::npos)
        return true;
      if (HasEnded())
        return Stderr().find(text) != std::string::npos;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
  }

  bool HasEnded() {
    if (ended_)
      return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      status_ = status;
    }
    return ended_;
  }

  // The raw wait status once ended, -1 on timeout.
  int Wait(milliseconds timeout = milliseconds(15000)) {
    auto deadline = steady_clock::now() + timeout;
    while (!HasEnded() && steady_clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(10));
    return ended_ ? status_ : -1;
  }

  // SIGTERM, then the exit code (-1 when it did not end normally).
  int Terminate() {
    kill(pid_, SIGTERM);
    int status = Wait();
    return (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path out_;
  fs::path err_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

constexpr char kReady[] = "install state 1";
constexpr char kSecondInstanceText[] = "进程已启动, 无需重复启动.";

// A copy of sleep(1) named `name` in `dir`, running.
std::unique_ptr<Program> StartFakeWorker(const fs::path& dir,
                                         const std::string& name) {
  fs::create_directories(dir);
  if (!fs::exists(dir / name))
    fs::copy_file("/bin/sleep", dir / name);
  auto worker = std::make_unique<Program>(dir / name, dir,
                                          std::vector<std::string>{"60"});
  // Wait until the exec has happened, so the name is visible.
  for (int i = 0; i < 200; ++i) {
    std::error_code ec;
    if (fs::read_symlink("/proc/" + std::to_string(worker->pid()) + "/exe", ec)
            .filename() == name) {
      break;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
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
  int status = second.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_NE(std::string::npos, second.Stderr().find(kSecondInstanceText))
      << second.Stderr();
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

TEST_F(LauncherStartupTest, KillsLeftoverWorkersByExactName) {
  fs::path dir = LayOut("L");
  auto fetra = StartFakeWorker(temp_.path() / "w1", "QVFetra.exe");
  auto unzip = StartFakeWorker(temp_.path() / "w2" / "sub", "QVUnZip.exe");
  auto lower = StartFakeWorker(temp_.path() / "w3", "qvfetra.exe");

  Program launcher(dir / "launcher.exe", temp_.path());
  ASSERT_TRUE(launcher.WaitForStderr(kReady)) << launcher.Stderr();
  EXPECT_EQ(SIGKILL, WTERMSIG(fetra->Wait(milliseconds(2000))));
  EXPECT_EQ(SIGKILL, WTERMSIG(unzip->Wait(milliseconds(2000))));
  EXPECT_FALSE(lower->HasEnded());

  // Workers started while it runs are killed at shutdown.
  auto late = StartFakeWorker(temp_.path() / "w4", "QVUnZip.exe");
  EXPECT_EQ(0, launcher.Terminate());
  EXPECT_EQ(SIGKILL, WTERMSIG(late->Wait(milliseconds(2000))));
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
  int status = crashing.Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGSEGV, WTERMSIG(status));
  EXPECT_NE(std::string::npos,
            crashing.Stdout().find("crashCallBack\nuser postCallBack  "
                                   "code = 0 filename = " +
                                   (with / "crashes").string()));
  ASSERT_TRUE(fs::is_directory(with / "crashes"));
  EXPECT_FALSE(fs::is_empty(with / "crashes"));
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
  bool started = false;
  for (int i = 0; i < 500 && !started; ++i) {
    for (const auto& post : stats.Posts()) {
      started =
          started || (post.body.find("\"new_launcher\"") != std::string::npos &&
                      post.body.find("\"start\"") != std::string::npos);
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_TRUE(started);
  // Ends cleanly although the quit event may still be on its way.
  EXPECT_EQ(0, launcher.Terminate()) << CrashReports(dir);
}

}  // namespace
