// Helpers for the channel tests: a recording listener, raw peers that write
// crafted bytes, and a capture of log lines.

#ifndef IPC_IPC_TEST_UTIL_H_
#define IPC_IPC_TEST_UTIL_H_

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/location.h"
#include "base/logging.h"
#include "base/run_loop.h"
#include "base/thread_task_runner_handle.h"
#include "base/time/time.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"
#include "tests/support/run_loop_until.h"

namespace IPC {
namespace test {

// Runs the current thread's loop for |delay|.
inline void RunFor(base::TimeDelta delay) {
  suite_test::RunLoopFor(delay);
}

// Declared ahead because the RunUntil declaration below names the class before it is defined.
class RecordingListener;

// Runs the current thread's loop until |done| holds (checked after each
// notification of |listener|) or |timeout| passes; returns |done|.
bool RunUntil(RecordingListener* listener,
              const std::function<bool()>& done,
              base::TimeDelta timeout = base::TimeDelta::FromSeconds(5));

// Records every notification; |on_event| runs after each one.
class RecordingListener : public Listener {
 public:
  bool OnMessageReceived(const Message& message) override {
    // Copies the message so a test can inspect it after dispatch returns; the copy is taken before
    // any dispatch error is set.
    messages.push_back(message);
    if (mark_bad)
      message.set_dispatch_error();
    Notify();
    // Always reports the message as handled.
    return true;
  }
  void OnChannelConnected(int32_t peer_pid) override {
    connected_pids.push_back(peer_pid);
    Notify();
  }
  void OnChannelError() override {
    ++errors;
    Notify();
  }
  void OnBadMessageReceived(const Message& message) override {
    bad_types.push_back(message.type());
    Notify();
  }

  std::vector<Message> messages;
  std::vector<int32_t> connected_pids;
  std::vector<uint32_t> bad_types;
  int errors = 0;
  bool mark_bad = false;
  // Runs after each recorded notification; a test can use it to check a condition or act on the
  // channel.
  std::function<void()> on_event;

 private:
  void Notify() {
    if (on_event)
      on_event();
  }
};

// A raw socket connected to the pipe of |channel_id|, or -1.
inline int ConnectRaw(const std::string& channel_id) {
  const std::string name = Channel::PipeName(channel_id);
  sockaddr_un addr;
  memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  // Builds a Linux abstract-namespace address: sun_path[0] stays zero from the memset, and the
  // name follows with no terminator.
  memcpy(addr.sun_path + 1, name.data(), name.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The length covers only the leading zero byte and the name, since abstract names are not
  // NUL-terminated.
  socklen_t len =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // If socket() failed, connect on -1 fails as well, so the result is still -1.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline std::string Bytes(const Message& m) {
  // The full framed bytes, header and payload, as they go on the wire.
  return std::string(static_cast<const char*>(m.data()), m.size());
}

// With a secret the payload is 8 bytes and the frame 28; with a null secret only the pid is
// written, 24 bytes in all.
inline std::string HelloBytes(int32_t pid, const int32_t* secret) {
  Message hello(kNoRoutingId, Channel::HELLO_MESSAGE_TYPE,
                Message::PRIORITY_NORMAL);
  hello.WriteInt(pid);
  if (secret)
    hello.WriteInt(*secret);
  return Bytes(hello);
}

inline bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

inline bool RunUntil(RecordingListener* listener,
                     const std::function<bool()>& done,
                     base::TimeDelta timeout) {
  return suite_test::RunLoopUntil(done, timeout);
}

// Collects log lines while it lives (one at a time).
class ScopedLogCapture {
 public:
  ScopedLogCapture() {
    previous_ = logging::GetLogMessageHandler();
    // The handler and the captured lines are process-wide statics, so only one capture may be
    // alive at a time; the constructor clears lines left by an earlier one.
    logging::SetLogMessageHandler(&Handler);
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().clear();
  }
  ~ScopedLogCapture() { logging::SetLogMessageHandler(previous_); }

  bool Contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(Mutex());
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return false;
  }
  std::string All() const {
    std::lock_guard<std::mutex> lock(Mutex());
    std::string all;
    for (const std::string& line : Lines())
      all += line;
    return all;
  }

 private:
  static bool Handler(int severity,
                      const char* file,
                      int line,
                      size_t message_start,
                      const std::string& str) {
    // Log calls can come from any thread, so every access to the lines takes the same mutex.
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().push_back(str);
    // Returning false lets the logging system go on to print the message as usual.
    return false;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

  logging::LogMessageHandlerFunction previous_;
};

}  // namespace test
}  // namespace IPC

#endif  // IPC_IPC_TEST_UTIL_H_
