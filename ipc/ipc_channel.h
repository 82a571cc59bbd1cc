// IPC::Channel: one end of a worker channel over the "named pipe" of this
// platform, a Unix stream socket in the abstract namespace whose name is the
// pipe name "\\.\pipe\chrome." + (channel id up to its backslash, less the
// last character). The server end binds the name (one listening instance;
// the bind fails when the name exists), accepts only a peer of the same user
// (SO_PEERCRED) and requires the client's hello to carry the channel secret.
//
// Most code uses IPC::ChannelProxy (ipc_channel_proxy.h), which runs a
// Channel on an IO thread. Direct use, all on one thread with a
// base::MessageLoopForIO:
//
//   std::string id = IPC::Channel::GenerateVerifiedChannelID();
//   auto channel = IPC::Channel::Create(id, IPC::Channel::MODE_SERVER,
//                                       &listener);  // pipe made, hello queued
//   channel->Connect();   // false: listener will not hear anything more
//   channel->Send(message);
//
// The listener of a bare Channel is called on the IO thread, from inside
// the channel's own IO handling; it must not destroy the channel there.

#ifndef IPC_IPC_CHANNEL_H_
#define IPC_IPC_CHANNEL_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "base/message_loop/message_pump_epoll.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_reader.h"
#include "ipc/ipc_sender.h"

namespace IPC {

class Listener;

class Channel : public Sender, public base::MessagePumpEpoll::FdWatcher {
 public:
  enum Mode {
    MODE_SERVER,
    MODE_CLIENT,
  };

  // Internal message types, sent with kNoRoutingId.
  static constexpr uint32_t HELLO_MESSAGE_TYPE = 0xFFFF;
  static constexpr uint32_t CLOSE_FD_MESSAGE_TYPE = 0xFFFE;  // never sent

  // Bytes a reader keeps for one incomplete message at most (128 MiB).
  static constexpr size_t kMaximumMessageSize =
      MessageReader::kMaximumMessageSize;
  // Bytes read from the socket at a time.
  static constexpr size_t kReadBufferSize = 4096;

  // A new channel id "<pid>.<counter>.<random>\<secret>": the launcher's
  // process id, a process-wide counter starting at 0, a random number
  // 0..2147483647 and a random secret 1..2147483647 (cryptographic source).
  static std::string GenerateVerifiedChannelID();

  // "\\.\pipe\chrome." followed by the part of |channel_id| before its first
  // backslash less that part's last character; an id without a backslash is
  // used whole.
  static std::string PipeName(const std::string& channel_id);

  // The secret after the first backslash of |channel_id|, parsed as a
  // decimal int32 (0 when there is none or it does not parse).
  static int32_t ChannelSecret(const std::string& channel_id);

  // Creates the pipe (server) or opens it (client) at once on the calling
  // thread and queues the hello. When that fails the line
  //   Unable to create pipe "<name>" in server mode: <system error>
  // is logged and Connect() will return false.
  static std::unique_ptr<Channel> Create(const std::string& channel_id,
                                         Mode mode,
                                         Listener* listener);

  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() override;

  // Starts IO on the current thread's base::MessageLoopForIO: the server
  // waits for its client (one already waiting counts as connected), the
  // client writes its hello. Returns false when the pipe could not be made.
  bool Connect();

  // Stops all IO and closes the pipe. No listener call follows.
  void Close();

  // Queues |message| (owned) behind the hello and everything sent before;
  // it is written once connected. Returns false, destroying the message,
  // after the channel has been closed or has failed.
  bool Send(Message* message) override;

  // The peer's process id from its hello; -1 before the hello.
  int32_t peer_pid() const { return peer_pid_; }
  const std::string& pipe_name() const { return pipe_name_; }

 private:
  Channel(const std::string& channel_id, Mode mode, Listener* listener);

  bool CreatePipe();
  void QueueHello();

  // base::MessagePumpEpoll::FdWatcher:
  void OnFileCanReadWithoutBlocking(int fd) override;
  void OnFileCanWriteWithoutBlocking(int fd) override;

  void AcceptConnection();
  void OnConnectionEstablished();
  // Reads what the socket has; false on a channel error.
  bool ProcessIncomingData();
  // Hands one framed message on (hello handling first); false on a
  // channel error.
  bool DispatchMessage(const Message& message);
  bool HandleHello(const Message& hello);
  // Writes queued messages until the socket would block; false on error.
  bool ProcessOutgoingMessages();
  // (Re)starts watching the connection, for writing too when asked.
  bool WatchPipe(bool want_write);
  void ReportError();

  const Mode mode_;
  Listener* listener_;  // not owned
  const std::string pipe_name_;
  const int32_t client_secret_;
  // The server checks the client's hello for the secret.
  bool validate_client_;
  bool hello_received_ = false;

  int listen_fd_ = -1;  // server only, owned
  int pipe_fd_ = -1;    // the connection, owned
  bool connect_called_ = false;
  bool connected_ = false;  // the connection exists; queued output may flow
  bool closed_ = false;
  bool error_reported_ = false;
  int32_t peer_pid_ = -1;

  std::deque<std::unique_ptr<Message>> output_queue_;
  size_t output_offset_ = 0;  // bytes of the front message already written
  bool write_watch_armed_ = false;

  MessageReader reader_;  // framing of the bytes read

  base::MessagePumpEpoll::FdWatchController listen_watcher_;
  base::MessagePumpEpoll::FdWatchController pipe_watcher_;

  // Cleared when the channel is destroyed, so IO handling notices a
  // listener that deleted the channel.
  std::shared_ptr<bool> alive_;
};

}  // namespace IPC

#endif  // IPC_IPC_CHANNEL_H_
