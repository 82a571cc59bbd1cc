// The launcher's worker hosting with real worker processes over real
// sockets: a launcher directory is laid out in a temp folder with copies of
// the test worker under the names each case needs, and the launcher's own
// directory is pointed there.

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/bind.h"
#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/thread_task_runner_handle.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"
#include "launcher/child_process_host.h"
#include "launcher/child_process_host_observer.h"
#include "launcher/fetra_download_task_minibag.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/fetra_process_host.h"
#include "launcher/launcher_process.h"
#include "launcher/task_delegate.h"
#include "launcher/unzipfull_process_host.h"
#include "platform/settings.h"
#include "tests/support/run_loop_until.h"
#include "tests/support/test_server.h"
#include "tests/worker_channel/test_worker_messages.h"

namespace {

namespace fs = std::filesystem;

constexpr base::TimeDelta kWait = base::TimeDelta::FromSeconds(15);

// Everything the launcher side saw, in order.
using EventLog = std::vector<std::string>;

std::string StatusEvent(int status, int exit_code) {
  return "exited " + std::to_string(status) + " " + std::to_string(exit_code);
}

class RecordingObserver : public ChildProcessHostObserver {
 public:
  explicit RecordingObserver(EventLog* log) : log_(log) {}
  void ProcessReady(ChildProcessHost* host) override {
    log_->push_back("ready");
  }
  void ProcessExited(ChildProcessHost* host,
                     WorkerTerminationStatus status,
                     int exit_code) override {
    log_->push_back(StatusEvent(status, exit_code));
  }
  void ProcessHostDestroyed(ChildProcessHost* host) override {
    log_->push_back("destroyed");
  }

 private:
  EventLog* log_;
};

// Takes the test worker's pongs; one without its number is a bad message.
class PongListener : public IPC::Listener {
 public:
  explicit PongListener(EventLog* log) : log_(log) {}
  bool OnMessageReceived(const IPC::Message& message) override {
    if (message.type() != kTestMsgPong)
      return false;
    base::PickleIterator it(message);
    int seq = 0;
    if (!it.ReadInt(&seq)) {
      message.set_dispatch_error();
      return true;
    }
    log_->push_back("pong " + std::to_string(seq));
    return true;
  }

 private:
  EventLog* log_;
};

IPC::Message* NewPing(int routing_id, int seq) {
  auto* ping =
      new IPC::Message(routing_id, kTestMsgPing, IPC::Message::PRIORITY_NORMAL);
  ping->WriteInt(seq);
  return ping;
}

size_t Count(const EventLog& log, const std::string& event) {
  return static_cast<size_t>(std::count(log.begin(), log.end(), event));
}

bool Contains(const EventLog& log, const std::string& event) {
  return Count(log, event) > 0;
}

// True once `pid` has ended (gone, or a zombie waiting to be reaped).
bool ProcessEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat)
    return true;
  std::string line;
  std::getline(stat, line);
  size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() &&
         line[paren + 2] == 'Z';
}

// True while a live (not yet ended) process runs `program`.
bool ProgramRuns(const fs::path& program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
      continue;
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (!error && exe == program && !ProcessEnded(std::stoi(name)))
      return true;
  }
  return false;
}

class WorkerChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    // The launcher's own command line: the copied switches and one that is
    // not copied.
    const char* argv[] = {"launcher.exe",
                          "--open_patch_module",
                          "--vmodule=child_process_host=1",
                          "--ipc-connection-timeout=30",
                          "--enable-logging=stderr",
                          "--v=0"};
    base::CommandLine::Reset();
    base::CommandLine::Init(static_cast<int>(std::size(argv)), argv);

    dir_ = base::FilePath(temp_.path().string());
    base::PathService::Override(base::FILE_EXE, dir_.Append("launcher.exe"));
    base::PathService::Override(base::DIR_EXE, dir_);

    loop_ = std::make_unique<base::MessageLoopForUI>();
    launcher_process_ = std::make_unique<LauncherProcess>();
  }

  void TearDown() override {
    unsetenv("TEST_WORKER_MODE");
    // Let hosts that delete themselves do so.
    base::RunLoop().RunUntilIdle();
    launcher_process_.reset();
    loop_.reset();
  }

  // Puts a copy of the test worker into the launcher directory as `name`.
  void AddWorker(const std::string& name) {
    fs::copy_file(TEST_WORKER_PATH, temp_.path() / name,
                  fs::copy_options::overwrite_existing);
  }

  // Runs the UI loop until `done` holds; false after 15 s.
  bool RunUntil(const std::function<bool()>& done) {
    return suite_test::RunLoopUntil(done, kWait);
  }

  // Waits for `done` without running the UI loop; false after 15 s.
  bool WaitWithoutLoop(const std::function<bool()>& done) {
    const base::TimeTicks deadline = base::TimeTicks::Now() + kWait;
    while (!done()) {
      if (base::TimeTicks::Now() > deadline)
        return false;
      base::PlatformThread::Sleep(base::TimeDelta::FromMilliseconds(5));
    }
    return true;
  }

  // Runs the UI loop for a while, for checks that nothing more happens.
  void RunFor(base::TimeDelta delay) { suite_test::RunLoopFor(delay); }

  // The workers' "<pid> <event>" lines, as (pid, event) pairs.
  std::vector<std::pair<int, std::string>> WorkerEvents() const {
    std::vector<std::pair<int, std::string>> events;
    std::ifstream in(temp_.path() / kWorkerEventsFile);
    std::string line;
    while (std::getline(in, line)) {
      size_t space = line.find(' ');
      if (space == std::string::npos)
        continue;
      events.emplace_back(std::stoi(line.substr(0, space)),
                          line.substr(space + 1));
    }
    return events;
  }

  // The events of all workers that start with `prefix`.
  std::vector<std::string> WorkerEventsStartingWith(
      const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& [pid, event] : WorkerEvents()) {
      if (event.rfind(prefix, 0) == 0)
        found.push_back(event);
    }
    return found;
  }

  // The pid of the first worker that logged its start.
  int FirstWorkerPid() const {
    for (const auto& [pid, event] : WorkerEvents()) {
      if (event.rfind("start", 0) == 0)
        return pid;
    }
    return 0;
  }

  suite_test::ScopedTempDir temp_;
  base::FilePath dir_;
  std::unique_ptr<base::MessageLoopForUI> loop_;
  std::unique_ptr<LauncherProcess> launcher_process_;
};

// Messages sent before Init and during the launch wait for ProcessReady and
// then follow in the order they were sent; the worker's command line carries
// the channel id and the copied switches in their fixed order.
TEST_F(WorkerChannelTest, QueuedMessagesFollowReadyInOrder) {
  AddWorker("echo.exe");
  EventLog log;
  RecordingObserver observer(&log);
  PongListener listener(&log);
  auto* host = new ChildProcessHost();  // deletes itself after Cleanup
  host->AddObserver(&observer);
  host->AddObserver(&observer);  // a second add changes nothing
  const int id = host->GetNextRoutingID();
  EXPECT_EQ(1, id);
  host->AddRoute(id, &listener);

  EXPECT_TRUE(host->Send(NewPing(id, 1)));  // before Init
  EXPECT_TRUE(host->Init(base::FilePath("echo.exe")));
  EXPECT_TRUE(host->Send(NewPing(id, 2)));              // while launching
  EXPECT_TRUE(host->Init(base::FilePath("echo.exe")));  // changes nothing
  EXPECT_TRUE(host->Send(NewPing(7, 99)));  // the pong has no listener
  EXPECT_TRUE(host->Send(NewPing(id, 3)));

  ASSERT_TRUE(RunUntil([&] { return Count(log, "pong 3") == 1; }));
  EXPECT_TRUE(host->Send(NewPing(id, 4)));
  ASSERT_TRUE(RunUntil([&] { return Count(log, "pong 4") == 1; }));
  EXPECT_EQ((EventLog{"ready", "pong 1", "pong 2", "pong 3", "pong 4"}), log);

  const std::vector<std::string> starts = WorkerEventsStartingWith("start");
  ASSERT_EQ(1u, starts.size());
  std::istringstream words(starts[0]);
  std::vector<std::string> argv;
  for (std::string word; words >> word;)
    argv.push_back(word);
  ASSERT_EQ(7u, argv.size()) << starts[0];
  EXPECT_EQ("echo.exe", argv[1]);
  EXPECT_TRUE(
      base::StartsWith(argv[2], "--channel=", base::CompareCase::SENSITIVE));
  EXPECT_NE(std::string::npos, argv[2].find('\\'));
  EXPECT_EQ("--enable-logging=stderr", argv[3]);
  EXPECT_EQ("--ipc-connection-timeout=30", argv[4]);
  EXPECT_EQ("--v=0", argv[5]);
  EXPECT_EQ("--vmodule=child_process_host=1", argv[6]);
  EXPECT_EQ(1u, WorkerEventsStartingWith("connected").size());

  // The last route gone: the open channel is reported as an exit (0, 0),
  // then the host's end; the pipe closes and the host, deleting itself,
  // leaves no worker behind.
  log.clear();
  host->RemoveRoute(id);
  EXPECT_EQ((EventLog{StatusEvent(0, 0), "destroyed"}), log);
  EXPECT_TRUE(
      RunUntil([&] { return !ProgramRuns(temp_.path() / "echo.exe"); }));
}

// ProcessReady comes once per worker process whichever of the launch
// outcome and the connection comes first. Here the connection is reported
// before the launch has finished.
TEST_F(WorkerChannelTest, ReadyOnceWhenConnectionComesFirst) {
  AddWorker("echo.exe");
  EventLog log;
  RecordingObserver observer(&log);
  PongListener listener(&log);
  auto* host = new ChildProcessHost();
  host->AddObserver(&observer);
  host->AddRoute(host->GetNextRoutingID(), &listener);
  host->Init(base::FilePath("echo.exe"));
  host->Send(NewPing(1, 1));
  host->OnChannelConnected(0);  // before the launch outcome
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(RunUntil([&] { return Contains(log, "pong 1"); }));
  ASSERT_TRUE(
      RunUntil([&] { return !WorkerEventsStartingWith("connected").empty(); }));
  RunFor(base::TimeDelta::FromMilliseconds(100));
  EXPECT_EQ((EventLog{"ready", "pong 1"}), log);
  host->RemoveObserver(&observer);
  host->RemoveRoute(1);
}

// How a worker's end reaches the observers: a reply that can't be read, a
// crash, an end before connecting, a shutdown request, a termination with a
// code, and a program that is not there.
TEST_F(WorkerChannelTest, WorkerEndsAreReportedOnce) {
  const struct {
    const char* program;
    bool ping;          // send a ping once ready
    int shutdown_code;  // >= 0: Shutdown(code, wait) once ready
    std::string exited;
  } kCases[] = {
      {"bad_reply.exe", true, -1, StatusEvent(3, 3)},
      {"crash.exe", true, -1, StatusEvent(3, 128 + SIGSEGV)},
      {"exit_early.exe", false, -1, StatusEvent(3, 7)},
      {"shutdown_request.exe", false, -1, StatusEvent(0, 0)},
      {"echo.exe", false, 0, StatusEvent(0, 0)},
      {"echo.exe", false, 5, StatusEvent(3, 5)},
      {"missing.exe", false, -1, StatusEvent(5, -1)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.program);
    if (std::string(c.program) != "missing.exe")
      AddWorker(c.program);
    EventLog log;
    RecordingObserver observer(&log);
    PongListener listener(&log);
    auto* host = new ChildProcessHost();
    host->AddObserver(&observer);
    host->AddRoute(host->GetNextRoutingID(), &listener);
    // Nothing to terminate while the worker is being created.
    EXPECT_FALSE(host->Shutdown(0, false));
    host->Init(base::FilePath(c.program));
    if (c.ping)
      host->Send(NewPing(1, 1));
    if (c.shutdown_code >= 0) {
      ASSERT_TRUE(RunUntil([&] { return Contains(log, "ready"); }));
      EXPECT_TRUE(host->Shutdown(c.shutdown_code, /*wait=*/true));
    }
    ASSERT_TRUE(RunUntil([&] {
      return std::any_of(log.begin(), log.end(), [](const std::string& e) {
        return e.rfind("exited", 0) == 0;
      });
    }));
    RunFor(base::TimeDelta::FromMilliseconds(100));
    EXPECT_EQ(1u, Count(log, c.exited)) << testing::PrintToString(log);
    EXPECT_FALSE(Contains(log, "pong 1"));
    // The worker is gone: sends fail until the next Init.
    EXPECT_FALSE(host->Send(NewPing(1, 2)));
    EXPECT_FALSE(host->Shutdown(0, false));
    host->RemoveObserver(&observer);
    host->RemoveRoute(1);
    base::RunLoop().RunUntilIdle();
    fs::remove(temp_.path() / kWorkerEventsFile);
  }
}

// A host destroyed while its worker is still being created, or while the
// worker runs, leaves no worker behind.
TEST_F(WorkerChannelTest, DestroyedHostLeavesNoWorker) {
  AddWorker("hang.exe");
  const fs::path program = temp_.path() / "hang.exe";
  for (bool wait_for_launch : {false, true}) {
    SCOPED_TRACE(wait_for_launch);
    auto host = std::make_unique<ChildProcessHost>();
    host->Init(base::FilePath("hang.exe"));
    if (wait_for_launch) {
      ASSERT_TRUE(RunUntil([&] { return ProgramRuns(program); }));
      RunFor(base::TimeDelta::FromMilliseconds(50));
    }
    host.reset();
    if (!wait_for_launch) {
      // The UI thread is busy while the worker starts: its launch outcome
      // reaches a launcher that is gone, which ends the orphan on the
      // process-launcher thread.
      ASSERT_TRUE(WaitWithoutLoop(
          [&] { return !WorkerEventsStartingWith("start").empty(); }));
    }
    EXPECT_TRUE(RunUntil([&] { return !ProgramRuns(program); }));
  }
  EXPECT_EQ(2u, WorkerEventsStartingWith("start").size());
}

class RecordingClient : public ChildProcessLauncher::Client {
 public:
  void OnProcessLaunched() override { events.push_back("launched"); }
  void OnProcessLaunchFailed() override { events.push_back("failed"); }
  void OnProcessEnded() override { events.push_back("ended"); }
  EventLog events;
};

// The launcher's answers about a worker: running (4, 258) and asked again
// each time; once ended, the stored status without a further query; a
// missing program is one launch failure with status 5.
TEST_F(WorkerChannelTest, ChildProcessLauncherExitStatus) {
  AddWorker("hang.exe");
  RecordingClient client;
  auto launcher = std::make_unique<ChildProcessLauncher>(
      std::make_unique<base::CommandLine>(base::FilePath("hang.exe")), &client,
      true);
  EXPECT_TRUE(launcher->IsLaunching());
  EXPECT_FALSE(launcher->GetWorkerProcess().IsValid());
  ASSERT_TRUE(RunUntil([&] { return !client.events.empty(); }));
  EXPECT_EQ(EventLog{"launched"}, client.events);
  EXPECT_FALSE(launcher->IsLaunching());
  int exit_code = 0;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(WORKER_TERMINATION_STATUS_STILL_RUNNING,
              launcher->GetExitStatus(false, &exit_code));
    EXPECT_EQ(258, exit_code);
    EXPECT_TRUE(launcher->GetWorkerProcess().IsValid());
  }
  EXPECT_TRUE(launcher->GetWorkerProcess().Terminate(0, /*wait=*/true));
  ASSERT_TRUE(RunUntil([&] { return client.events.size() == 2; }));
  EXPECT_EQ("ended", client.events[1]);
  EXPECT_EQ(WORKER_TERMINATION_STATUS_NORMAL_TERMINATION,
            launcher->GetExitStatus(true, &exit_code));
  EXPECT_EQ(0, exit_code);
  EXPECT_FALSE(launcher->GetWorkerProcess().IsValid());
  EXPECT_EQ(WORKER_TERMINATION_STATUS_NORMAL_TERMINATION,
            launcher->GetExitStatus(false, nullptr));
  launcher.reset();

  RecordingClient missing_client;
  launcher = std::make_unique<ChildProcessLauncher>(
      std::make_unique<base::CommandLine>(base::FilePath("missing.exe")),
      &missing_client, true);
  ASSERT_TRUE(RunUntil([&] { return !missing_client.events.empty(); }));
  RunFor(base::TimeDelta::FromMilliseconds(50));
  EXPECT_EQ(EventLog{"failed"}, missing_client.events);
  EXPECT_EQ(WORKER_TERMINATION_STATUS_LAUNCH_FAILED,
            launcher->GetExitStatus(true, &exit_code));
}

class RecordingDelegate : public FetraProcessDelegate, public TaskDelegate {
 public:
  explicit RecordingDelegate(EventLog* log) : log_(log) {}
  void RefreshGameState() override { log_->push_back("refresh"); }
  void SetProgress(float value, bool smooth, float lead) override {
    log_->push_back("bar");
  }
  void SetProgressText(const std::u16string& text) override {
    log_->push_back("text " + base::UTF16ToUTF8(text));
  }
  void ReportFailure(int code, const std::u16string& text) override {
    log_->push_back("failure " + std::to_string(code) + " " +
                    base::UTF16ToUTF8(text));
  }
  void OnUnZipProgressInfo(float progress) override {
    log_->push_back(progress == 1.0001f ? "progress 1.0001" : "progress ?");
  }
  void OnUnZipOutputInfo(int code, const std::u16string& text) override {
    log_->push_back("output " + std::to_string(code) + " " +
                    base::UTF16ToUTF8(text));
  }

 private:
  EventLog* log_;
};

// Each of the first four exits of the unzip worker starts a new one that
// gets the start message under routing id 1 with the same directories; the
// fifth gives one failure report and one state refresh and no new worker.
TEST_F(WorkerChannelTest, UnzipHostRelaunchesFourTimes) {
  AddWorker("QVUnZip.exe");
  EventLog log;
  RecordingDelegate delegate(&log);
  auto unzip_host =
      std::make_unique<UnZipFullProcessHost>(&delegate, &delegate);
  ASSERT_TRUE(RunUntil([&] { return Contains(log, "refresh"); }));
  RunFor(base::TimeDelta::FromMilliseconds(300));

  const std::string start =
      "unzip 1|" + dir_.Append("temp_download").value() + "|" + dir_.value();
  EXPECT_EQ(std::vector<std::string>(5, start),
            WorkerEventsStartingWith("unzip"));
  std::set<int> pids;
  for (const auto& [pid, event] : WorkerEvents())
    pids.insert(pid);
  EXPECT_EQ(5u, pids.size());
  // Finish replies do not reach the task; progress and output replies do.
  EXPECT_EQ(5u, Count(log, "progress 1.0001"));
  EXPECT_EQ(5u, Count(log, "output 2 package"));
  EXPECT_EQ(1u, Count(log, "failure 4 QVUnZip进程已退出！"));
  EXPECT_EQ(1u, Count(log, "refresh"));
  EXPECT_EQ("refresh", log.back());
  EXPECT_EQ("failure 4 QVUnZip进程已退出！", log[log.size() - 2]);
  unzip_host.reset();
}

// The full-package task's install ends when its unzip host gives up: after
// the fifth loss the status line says the install failed, and no later
// tick shows the install under way again.
TEST_F(WorkerChannelTest, InstallEndsAtTheFifthLossOfTheUnzipWorker) {
  AddWorker("QVUnZip.exe");
  setenv("TEST_WORKER_MODE", "unzip_crash", 1);
  // The task's usage events go to a port where nobody listens.
  suite_test::WriteFileOrDie(temp_.path() / "settings.ini",
                             "[reporter]\nstatisticsHost=127.0.0.1:1/report\n");
  platform::SetSettingsFileForTesting(dir_.Append("settings.ini"));
  EventLog log;
  RecordingDelegate delegate(&log);
  {
    FetraDownloadTaskMiniBag task(&delegate);
    task.BeginInstall();
    EXPECT_TRUE(RunUntil([&] { return Contains(log, "refresh"); }));
    for (int tick = 0; tick < 3; ++tick)
      task.Tick();
    EXPECT_FALSE(task.installing());
  }
  platform::SetSettingsFileForTesting(base::FilePath());

  EXPECT_EQ(5u, WorkerEventsStartingWith("unzip").size());
  EXPECT_EQ(1u, Count(log, "failure 4 QVUnZip进程已退出！"));
  const auto refresh = std::find(log.begin(), log.end(), "refresh");
  EXPECT_EQ(EventLog{"text 安装失败，请重试"},
            EventLog(refresh + 1, log.end()));
}

// An unzip host destroyed before its worker became ready leaves no worker.
TEST_F(WorkerChannelTest, UnzipHostDestroyedBeforeReady) {
  AddWorker("QVUnZip.exe");
  setenv("TEST_WORKER_MODE", "hang", 1);
  EventLog log;
  RecordingDelegate delegate(&log);
  auto unzip_host =
      std::make_unique<UnZipFullProcessHost>(&delegate, &delegate);
  const fs::path program = temp_.path() / "QVUnZip.exe";
  ASSERT_TRUE(RunUntil([&] { return ProgramRuns(program); }));
  unzip_host.reset();
  EXPECT_TRUE(RunUntil([&] { return !ProgramRuns(program); }));
  EXPECT_TRUE(log.empty());
}

// The download worker host: a missing program gives -1; a task that
// restarts its worker from inside the exit callback gets each exit code; a
// destroyed host ends its worker and its ChildProcessHost.
TEST_F(WorkerChannelTest, FetraProcessHost) {
  {
    std::vector<int> exits;
    FetraProcessHost host(base::BindRepeating(
        [](std::vector<int>* exits, int code) { exits->push_back(code); },
        &exits));
    ASSERT_TRUE(RunUntil([&] { return !exits.empty(); }));
    EXPECT_EQ(std::vector<int>{-1}, exits);
  }

  AddWorker("QVFetra.exe");
  {
    // Like a download task: a route, a start message, restarts on loss.
    setenv("TEST_WORKER_MODE", "crash", 1);
    EventLog log;
    PongListener listener(&log);
    std::unique_ptr<FetraProcessHost> process_host;
    std::vector<int> exits;
    std::function<void()> start;
    auto on_exit = [&](int code) {
      exits.push_back(code);
      if (exits.size() < 3)
        start();  // destroys the host that is calling
    };
    start = [&] {
      process_host = std::make_unique<FetraProcessHost>(base::BindRepeating(
          [](decltype(on_exit)* f, int code) { (*f)(code); }, &on_exit));
      ChildProcessHost* host = process_host->child_process_host();
      const int id = host->GetNextRoutingID();
      EXPECT_EQ(1, id);
      host->AddRoute(id, &listener);
      process_host->set_routing_id(id);
      host->Send(NewPing(id, 1));
    };
    start();
    ASSERT_TRUE(RunUntil([&] { return exits.size() == 3; }));
    EXPECT_EQ(std::vector<int>(3, 128 + SIGSEGV), exits);
    EXPECT_EQ(3u, WorkerEventsStartingWith("ping 1").size());
    process_host.reset();
    unsetenv("TEST_WORKER_MODE");
    fs::remove(temp_.path() / kWorkerEventsFile);
  }
  {
    EventLog log;
    RecordingObserver observer(&log);
    PongListener listener(&log);
    std::vector<int> exits;
    auto process_host = std::make_unique<FetraProcessHost>(base::BindRepeating(
        [](std::vector<int>* exits, int code) { exits->push_back(code); },
        &exits));
    ChildProcessHost* host = process_host->child_process_host();
    host->AddObserver(&observer);
    host->AddRoute(host->GetNextRoutingID(), &listener);
    process_host->set_routing_id(1);
    host->Send(NewPing(1, 1));
    ASSERT_TRUE(RunUntil([&] { return Contains(log, "pong 1"); }));
    const int pid = FirstWorkerPid();

    process_host.reset();
    EXPECT_TRUE(ProcessEnded(pid));  // the UI thread waited for it
    EXPECT_EQ((EventLog{"ready", "pong 1", StatusEvent(0, 0), "destroyed"}),
              log);
    EXPECT_TRUE(exits.empty());
    host->RemoveObserver(&observer);
    base::RunLoop().RunUntilIdle();
  }
}

}  // namespace
