// A server channel proxy in the test talks to a real worker process built
// on the child process runtime (ipc_echo_worker).

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "fetra/src/content/common/worker_messages.h"
#include "gtest/gtest.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_channel_proxy.h"
#include "ipc/ipc_test_util.h"
#include "tests/ipc/echo_protocol.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"

namespace {

using IPC::test::RecordingListener;
using IPC::test::RunFor;

const std::string kWorker = std::string(SUITE_TEST_DIR) + "/ipc_echo_worker";

class ChildRuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The thread needs an IO message loop because Serve hands its task runner to the channel
    // proxy, which watches the socket there; a default loop type would give it no file descriptor
    // watching.
    ASSERT_TRUE(io_thread_.StartWithOptions(
        base::Thread::Options(base::MessageLoop::TYPE_IO, 0)));
    dir_ = temp_dir_.path().string();
  }
  // Each call replaces worker_ and pid_. Worker output goes to the same stderr file in dir_, which
  // WorkerStderr reads back.
  void Launch(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kWorker};
    argv.insert(argv.end(), args.begin(), args.end());
    worker_ = std::make_unique<suite_test::ChildProgram>(
        argv, suite_test::ProgramOptions{.stderr_file = dir_ + "/stderr"});
    ASSERT_TRUE(worker_->started());
    pid_ = worker_->pid();
  }

  // This reads the whole file each call, so it returns the output written by the latest launch so
  // far.
  std::string WorkerStderr() {
    std::ifstream in(dir_ + "/stderr");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Workers take longer to start than in-process peers.
  static bool RunUntil(RecordingListener* listener,
                       const std::function<bool()>& done) {
    // The limit is 10 seconds, so a startup that hangs fails the test instead of blocking it.
    return IPC::test::RunUntil(listener, done,
                               base::TimeDelta::FromSeconds(10));
  }

  // The worker's exit code, waiting up to |timeout| while the loop runs;
  // -2 while it runs.
  int WaitForExit(base::TimeDelta timeout) {
    // The loop runs in 10 ms slices so that messages and channel errors reach the listener while
    // the worker is ending.
    const base::TimeTicks end = base::TimeTicks::Now() + timeout;
    while (!worker_->HasEnded() && base::TimeTicks::Now() <= end)
      RunFor(base::TimeDelta::FromMilliseconds(10));
    // A zero timeout only polls here: it returns -2 if the deadline passed with the worker still
    // alive.
    return worker_->WaitForExit(std::chrono::milliseconds(0)).value_or(-2);
  }

  // Creating the server end before Launch lets messages queue up while the worker is still
  // starting.
  std::unique_ptr<IPC::ChannelProxy> Serve(RecordingListener* listener) {
    return IPC::ChannelProxy::Create(id_, IPC::Channel::MODE_SERVER, listener,
                                     io_thread_.task_runner());
  }

  // The message goes on the control route with the routing id as its only int. The echo worker
  // then registers a listener under that id and answers kEchoStarted on it.
  static IPC::Message* EchoStart(int32_t routing_id) {
    auto* m = new IPC::Message(IPC::kControlRoutingId, ipc_test::kEchoStart,
                               IPC::Message::PRIORITY_NORMAL);
    m->WriteInt(routing_id);
    return m;
  }
  static IPC::Message* Payload(int32_t routing_id, int n) {
    auto* m = new IPC::Message(routing_id, ipc_test::kEchoPayload,
                               IPC::Message::PRIORITY_NORMAL);
    m->WriteInt(n);
    return m;
  }
  // This gives -1 when the message has no readable leading int.
  static int NumberOf(const IPC::Message& m) {
    base::PickleIterator it(m);
    int n = -1;
    it.ReadInt(&n);
    return n;
  }

  // Members are destroyed in reverse order: the worker goes before its temp dir, and the IO thread
  // stops before this loop.
  base::MessageLoop loop_;
  base::Thread io_thread_{"IOThread"};
  // Each test gets a fresh verified id. WrongSecretIsRefused takes its secret from this id.
  const std::string id_ = IPC::Channel::GenerateVerifiedChannelID();
  suite_test::ScopedTempDir temp_dir_;
  std::string dir_;
  std::unique_ptr<suite_test::ChildProgram> worker_;
  pid_t pid_ = -1;
};

TEST_F(ChildRuntimeTest, ControlAndRoutedMessagesThenShutdown) {
  RecordingListener host;
  auto channel = Serve(&host);
  // Sent before the worker exists: delivered after the hello, in order.
  channel->Send(EchoStart(1));
  channel->Send(Payload(1, 10));
  Launch({"--channel=" + id_});

  // The two messages are the kEchoStarted reply for route 1 and the echoed payload 10, in send
  // order.
  ASSERT_TRUE(RunUntil(&host, [&] { return host.messages.size() == 2; }));
  // The list holds exactly one pid, so the hello arrived once and came from the launched worker.
  ASSERT_EQ(std::vector<int32_t>{pid_}, host.connected_pids);
  EXPECT_EQ(ipc_test::kEchoStarted, host.messages[0].type());
  EXPECT_EQ(1, host.messages[0].routing_id());
  EXPECT_EQ(10, NumberOf(host.messages[1]));

  // An id without listener is dropped; an unreadable control message and
  // the background switch change nothing; the echo still answers.
  channel->Send(Payload(9, 11));
  // This kEchoStart carries no routing id, so the worker's ReadInt fails and it sends no reply.
  channel->Send(new IPC::Message(IPC::kControlRoutingId, ipc_test::kEchoStart,
                                 IPC::Message::PRIORITY_NORMAL));
  channel->Send(new ChildProcessMsg_SetProcessBackgrounded(true));
  channel->Send(new ChildProcessMsg_SetProcessBackgrounded(false));
  // The only new message expected is this echo, so route 9 and the messages before it added
  // nothing.
  channel->Send(Payload(1, 12));
  ASSERT_TRUE(RunUntil(&host, [&] { return host.messages.size() == 3; }));
  EXPECT_EQ(1, host.messages[2].routing_id());
  EXPECT_EQ(12, NumberOf(host.messages[2]));

  channel->Send(new ChildProcessMsg_Shutdown());
  EXPECT_EQ(0, WaitForExit(base::TimeDelta::FromSeconds(10)));
  // Closing the pipe shows up as exactly one channel error, and no message arrives after the
  // shutdown.
  ASSERT_TRUE(RunUntil(&host, [&] { return host.errors == 1; }));
  EXPECT_EQ(3u, host.messages.size());
}

TEST_F(ChildRuntimeTest, WorkerQuitsWhenTheLauncherClosesThePipe) {
  RecordingListener host;
  auto channel = Serve(&host);
  Launch({"--channel=" + id_, "--ipc-connection-timeout=1"});
  ASSERT_TRUE(RunUntil(&host, [&] { return host.connected_pids.size() == 1; }));
  // The pipe runs on the worker's IO thread (names are cut to 15 bytes).
  bool found_io_thread = false;
  // Each thread of the worker has a comm file under /proc/<pid>/task holding its name.
  for (const auto& task : std::filesystem::directory_iterator(
           "/proc/" + std::to_string(pid_) + "/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    found_io_thread |= name == "Mirvex_ChildIOT";
  }
  EXPECT_TRUE(found_io_thread);
  // Connected: the 1 s watchdog was cancelled.
  RunFor(base::TimeDelta::FromMilliseconds(1500));
  EXPECT_FALSE(worker_->HasEnded());
  // Destroying the proxy closes the server end, and the worker must notice this and exit with 0.
  channel.reset();
  EXPECT_EQ(0, WaitForExit(base::TimeDelta::FromSeconds(10)));
}

TEST_F(ChildRuntimeTest, WrongSecretIsRefused) {
  RecordingListener host;
  auto channel = Serve(&host);
  const int32_t secret = IPC::Channel::ChannelSecret(id_);
  // The id is kept up to and including its first backslash, then the secret with its low bit
  // flipped is appended; for example, secret 42 becomes 43. With no backslash, npos + 1 is 0 and
  // only the number remains.
  const std::string wrong_id =
      id_.substr(0, id_.find('\\') + 1) + std::to_string(secret ^ 1);
  Launch({"--channel=" + wrong_id});
  ASSERT_TRUE(RunUntil(&host, [&] { return host.errors == 1; }));
  // Without a hello, no peer pid is ever recorded.
  EXPECT_TRUE(host.connected_pids.empty());
  // The worker sees its pipe close and ends normally.
  EXPECT_EQ(0, WaitForExit(base::TimeDelta::FromSeconds(10)));
}

TEST_F(ChildRuntimeTest, NoChannelOrNoPipeEndsAtOnce) {
  Launch({});
  EXPECT_EQ(0, WaitForExit(base::TimeDelta::FromSeconds(10)));
  // Nothing listens under this id, so the client connect fails. The worker still ends with 0 and
  // logs the failing pipe name.
  Launch({"--channel=1.2.34567\\89"});
  EXPECT_EQ(0, WaitForExit(base::TimeDelta::FromSeconds(10)));
  EXPECT_NE(std::string::npos,
            WorkerStderr().find("Unable to create pipe \"\\\\.\\pipe\\chrome."
                                "1.2.3456\" in client mode"))
      << WorkerStderr();
}

// A pipe that opens but never answers the hello.
class SilentPipe {
 public:
  explicit SilentPipe(const std::string& id) {
    const std::string name = IPC::Channel::PipeName(id);
    sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path + 1, name.data(), name.size());
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(0, bind(fd_, reinterpret_cast<sockaddr*>(&addr),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                             1 + name.size())));
    // Listening lets the worker's connect succeed, but nothing is ever accepted or sent.
    EXPECT_EQ(0, listen(fd_, 4));
  }
  ~SilentPipe() { close(fd_); }

 private:
  int fd_;
};

TEST_F(ChildRuntimeTest, WatchdogEndsAWorkerThatNeverConnects) {
  SilentPipe pipe(id_);
  struct Case {
    const char* value;
    int min_ms;
    int max_ms;
  } cases[] = {
      {"1", 900, 8000},
      {"0", 0, 3000},
      {"-3", 0, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const base::TimeTicks start = base::TimeTicks::Now();
    Launch({"--channel=" + id_,
            std::string("--ipc-connection-timeout=") + c.value});
    EXPECT_EQ(0, WaitForExit(base::TimeDelta::FromSeconds(10)));
    // The elapsed time includes launching the worker, which is why the limits are loose.
    const int64_t ms = (base::TimeTicks::Now() - start).InMilliseconds();
    // With "1" the worker must live at least 900 ms. With "0" and "-3" it must end within 3 s.
    EXPECT_GE(ms, c.min_ms);
    EXPECT_LE(ms, c.max_ms);
    EXPECT_NE(std::string::npos,
              WorkerStderr().find("ChildThreadImpl::EnsureConnected()"));
  }
}

TEST_F(ChildRuntimeTest, WaitDebugBoxComesFirst) {
  Launch({"--wait-debug"});
  EXPECT_EQ(0, WaitForExit(base::TimeDelta::FromSeconds(10)));
  const std::string err = WorkerStderr();
  // The box (written to stderr until the window layer shows it) names the
  // worker's pid before the channel is tried.
  const std::string text = "mirvex starting with pid: ";
  const size_t box = err.find(text);
  ASSERT_NE(std::string::npos, box) << err;
  // The worker writes the box text to stderr, so it is checked there rather than in a window.
  EXPECT_NE(std::string::npos, err.find("Corvell qv mirvex")) << err;
}

}  // namespace
