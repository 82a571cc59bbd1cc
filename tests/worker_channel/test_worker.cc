// A worker program on the real child runtime for the worker channel tests.
// What it does comes from its own file name, so a test lays out a launcher
// directory with copies of it under the names it needs:
//
//   echo         answers every ping with a pong under the ping's routing id
//   bad_reply    answers a ping with a pong that has no payload
//   crash        crashes (SIGSEGV) on the first ping
//   exit_early   ends with exit code 7 before it opens the channel
//   hang         writes its start line and waits, never opening the channel
//   shutdown_request  asks the launcher to shut it down once connected
//   QVFetra      as echo
//   QVUnZip      takes the start-unzip message, answers with progress 1.0001,
//                a finish and an output reply, then asks to be shut down
//   unzip_crash  takes the start-unzip message and crashes (SIGSEGV)
//
// The environment variable TEST_WORKER_MODE, when set, overrides the name.
// Every worker appends "<pid> <event>" lines to worker_events.log beside
// itself: "start <argv...>", "ping <seq>", "unzip <id>|<source>|<output>",
// "exit".

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "fetra/src/content/child/child_process_main.h"
#include "fetra/src/content/child/child_thread_impl.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"
#include "tests/worker_channel/test_worker_messages.h"

namespace {

std::string g_events_path;

void LogEvent(const std::string& event) {
  const std::string line = std::to_string(getpid()) + " " + event + "\n";
  int fd = open(g_events_path.c_str(),
                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  ssize_t written = write(fd, line.data(), line.size());
  (void)written;
  close(fd);
}

std::string ExeDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0)
    return ".";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// Takes the base name of argv[0] less ".exe".
std::string ModeFromProgram(const char* argv0) {
  std::string name = argv0;
  size_t slash = name.rfind('/');
  if (slash != std::string::npos)
    name = name.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  return name;
}

class PingListener : public IPC::Listener {
 public:
  explicit PingListener(const std::string& mode) : mode_(mode) {}

  bool OnMessageReceived(const IPC::Message& msg) override {
    if (msg.type() != kTestMsgPing)
      return false;
    base::PickleIterator it(msg);
    int seq = 0;
    if (!it.ReadInt(&seq))
      return true;
    LogEvent("ping " + std::to_string(seq));
    auto* pong = new IPC::Message(msg.routing_id(), kTestMsgPong,
                                  IPC::Message::PRIORITY_NORMAL);
    if (mode_ == "crash") {
      struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      raise(SIGSEGV);
    }
    if (mode_ != "bad_reply")
      pong->WriteInt(seq);
    content::ChildThreadImpl::current()->Send(pong);
    return true;
  }

 private:
  const std::string mode_;
};

class TestWorkerThread : public content::ChildThreadImpl {
 public:
  explicit TestWorkerThread(const std::string& mode)
      : mode_(mode), listener_(mode) {
    // The launcher side hands out small routing ids.
    for (int id = 1; id <= 8; ++id)
      GetRouter()->AddRoute(id, &listener_);
  }
  ~TestWorkerThread() override {
    for (int id = 1; id <= 8; ++id)
      GetRouter()->RemoveRoute(id);
  }

  void OnChannelConnected(int32_t peer_pid) override {
    ChildThreadImpl::OnChannelConnected(peer_pid);
    LogEvent("connected " + std::to_string(peer_pid));
    if (mode_ == "shutdown_request")
      Send(new ChildProcessHostMsg_ShutdownRequest());
  }

  bool OnControlMessageReceived(const IPC::Message& msg) override {
    if (msg.type() != UnZipProcessMsg_StartUnZip::ID ||
        (mode_ != "QVUnZip" && mode_ != "unzip_crash")) {
      return false;
    }
    UnZipParams params;
    if (!UnZipProcessMsg_StartUnZip::Read(msg, &params))
      return true;
    LogEvent("unzip " + std::to_string(params.routing_id) + "|" +
             base::UTF16ToUTF8(params.source_dir) + "|" +
             base::UTF16ToUTF8(params.output_dir));
    if (mode_ == "unzip_crash") {
      struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      raise(SIGSEGV);
    }
    const int id = params.routing_id;
    Send(new UnZipProcessHostMsg_ProgressInfo(id, 1.0001f));
    Send(new UnZipProcessHostMsg_FinishInfo(id, {0, u"item"}));
    Send(new UnZipProcessHostMsg_OutputInfo(id, {2, u"package"}));
    Send(new ChildProcessHostMsg_ShutdownRequest());
    return true;
  }

 private:
  const std::string mode_;
  PingListener listener_;
};

}  // namespace

int main(int argc, char** argv) {
  g_events_path = ExeDir() + "/" + kWorkerEventsFile;
  // TEST_WORKER_MODE, when set, stands in for the file name, so that the
  // fixed worker names can behave in other ways too.
  const char* mode_override = getenv("TEST_WORKER_MODE");
  const std::string mode = (mode_override && *mode_override)
                               ? std::string(mode_override)
                               : ModeFromProgram(argv[0]);
  std::string start = "start";
  for (int i = 0; i < argc; ++i)
    start += std::string(" ") + argv[i];
  LogEvent(start);

  if (mode == "exit_early")
    _exit(7);
  if (mode == "hang") {
    alarm(60);  // never outlives a test run that failed to end it
    for (;;)
      pause();
  }
  int rv = content::ChildProcessMain(argc, argv, [&mode] {
    return static_cast<content::ChildThreadImpl*>(new TestWorkerThread(mode));
  });
  LogEvent("exit");
  return rv;
}
