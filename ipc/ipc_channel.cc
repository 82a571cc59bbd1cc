/*
 * Implements one end of an IPC channel over a nonblocking Unix stream socket in the abstract
 * namespace, driven by epoll watches on the current IO message loop. Creation makes or opens the
 * socket and queues a hello; Connect starts watching, and a server accepts one client of the same
 * user. Outgoing messages wait in a queue that is written until the socket blocks, after which a
 * write watch resumes the rest. Incoming bytes are framed by MessageReader and dispatched, with
 * the hello checked before anything reaches the listener. Any failure closes the channel and
 * reports one error, and the shared alive_ flag lets IO code notice a listener that destroyed the
 * channel.
 */
#include "ipc/ipc_channel.h"

#include <errno.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "base/logging.h"
#include "base/message_loop/message_loop_for_io.h"
#include "base/posix/eintr_wrapper.h"
#include "base/rand_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/stringprintf.h"
#include "ipc/ipc_listener.h"

namespace IPC {

namespace {

constexpr char kPipePrefix[] = "\\\\.\\pipe\\chrome.";

// Process-wide sequence number of channel ids, first 0.
std::atomic<uint32_t> g_last_channel_id{0};

// Only unrouted messages of the two reserved types are internal; a routed message with the same
// type goes to the listener.
bool IsInternalMessage(const Message& m) {
  return m.routing_id() == kNoRoutingId &&
         (m.type() == Channel::HELLO_MESSAGE_TYPE ||
          m.type() == Channel::CLOSE_FD_MESSAGE_TYPE);
}

// Fills |addr| with the abstract-namespace address of |name|; returns the
// address length, or 0 when the name does not fit.
socklen_t MakeAbstractAddress(const std::string& name, sockaddr_un* addr) {
  memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // One byte is reserved for the leading zero; with Linux's 108-byte sun_path, names of up to 107
  // bytes fit.
  if (name.size() + 1 > sizeof(addr->sun_path))
    return 0;
  // sun_path[0] stays 0: the abstract namespace, no file on disk.
  memcpy(addr->sun_path + 1, name.data(), name.size());
  // The length counts the leading zero and the name but no terminator, since abstract names are
  // delimited by length.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                name.size());
}

void CloseFd(int* fd) {
  if (*fd >= 0) {
    close(*fd);
    *fd = -1;
  }
}

}  // namespace

// static
std::string Channel::GenerateVerifiedChannelID() {
  std::string id = base::StringPrintf("%d.%u.%d", static_cast<int>(getpid()),
                                      g_last_channel_id.fetch_add(1),
                                      base::RandInt(0, 2147483647));
  // Zero is rejected because ChannelSecret treats 0 as no secret, and a zero secret would turn off
  // the server's check.
  int secret = 0;
  while (secret == 0)
    secret = base::RandInt(0, 2147483647);
  return id + base::StringPrintf("\\%d", secret);
}

// static
std::string Channel::PipeName(const std::string& channel_id) {
  std::string name(kPipePrefix);
  // For "12.0.34\99" the backslash is at index 7, so the name is the prefix + "12.0.3"; for "\99"
  // the part is empty and only the prefix remains.
  const size_t index = channel_id.find('\\');
  if (index == std::string::npos)
    return name + channel_id;
  // The secret never becomes part of the name; the last character of the
  // part before it is dropped as well.
  return name + channel_id.substr(0, index == 0 ? 0 : index - 1);
}

// static
int32_t Channel::ChannelSecret(const std::string& channel_id) {
  const size_t index = channel_id.find('\\');
  if (index == std::string::npos)
    return 0;
  int secret = 0;
  // Like the launcher's own parser, a value that does not parse whole still
  // yields the number read so far.
  base::StringToInt(channel_id.substr(index + 1), &secret);
  return secret;
}

// static
std::unique_ptr<Channel> Channel::Create(const std::string& channel_id,
                                         Mode mode,
                                         Listener* listener) {
  return std::unique_ptr<Channel>(new Channel(channel_id, mode, listener));
}

Channel::Channel(const std::string& channel_id, Mode mode, Listener* listener)
    : mode_(mode),
      listener_(listener),
      pipe_name_(PipeName(channel_id)),
      client_secret_(ChannelSecret(channel_id)),
      validate_client_(mode == MODE_SERVER && client_secret_ != 0),
      alive_(std::make_shared<bool>(true)) {
  // If the pipe cannot be made, no hello is queued, and Connect later returns false because both
  // descriptors stay -1.
  if (CreatePipe())
    QueueHello();
}

Channel::~Channel() {
  // Close runs first; then alive_ is cleared so that any IO call still on the stack sees the
  // destruction.
  Close();
  *alive_ = false;
}

bool Channel::CreatePipe() {
  sockaddr_un addr;
  const socklen_t addr_len = MakeAbstractAddress(pipe_name_, &addr);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0;
  // A name no longer than the prefix means the id left nothing after PipeName, for example "" or
  // "5\1".
  if (ok && pipe_name_.size() <= sizeof(kPipePrefix) - 1) {
    // No channel id: there is no pipe to open or create.
    errno = EINVAL;
    ok = false;
  } else if (ok && addr_len == 0) {
    errno = ENAMETOOLONG;
    ok = false;
  }
  if (ok && mode_ == MODE_SERVER) {
    // bind fails when a pipe of that name exists: one instance only.
    ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), addr_len) == 0 &&
         listen(fd, 1) == 0;
  } else if (ok) {
    ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), addr_len) == 0;
  }
  if (!ok) {
    PLOG(WARNING) << "Unable to create pipe \"" << pipe_name_ << "\" in "
                  << (mode_ == MODE_SERVER ? "server" : "client") << " mode";
    if (fd >= 0)
      close(fd);
    return false;
  }
  if (mode_ == MODE_SERVER)
    listen_fd_ = fd;
  else
    pipe_fd_ = fd;
  return true;
}

void Channel::QueueHello() {
  auto hello = std::make_unique<Message>(kNoRoutingId, HELLO_MESSAGE_TYPE,
                                         Message::PRIORITY_NORMAL);
  hello->WriteInt(static_cast<int>(getpid()));
  // Only the client proves it knows the secret; the server never sends it.
  if (mode_ == MODE_CLIENT && client_secret_ != 0)
    hello->WriteInt(client_secret_);
  output_queue_.push_back(std::move(hello));
}

bool Channel::Connect() {
  // A second call only reports whether the channel is still open; the watch is set up once.
  if (closed_ || connect_called_)
    return !closed_;
  connect_called_ = true;
  if (mode_ == MODE_SERVER) {
    if (listen_fd_ < 0)
      return false;
    // A client that is already waiting makes the socket readable at once.
    return base::MessageLoopForIO::current()->WatchFileDescriptor(
        listen_fd_, true, base::MessagePumpEpoll::WATCH_READ, &listen_watcher_,
        this);
  }
  if (pipe_fd_ < 0)
    return false;
  // CreatePipe already connected the client's socket, so IO starts at once.
  OnConnectionEstablished();
  return true;
}

void Channel::Close() {
  if (closed_)
    return;
  closed_ = true;
  // Watches stop before the descriptors close, and queued output and partially read input are
  // dropped.
  listen_watcher_.StopWatchingFileDescriptor();
  pipe_watcher_.StopWatchingFileDescriptor();
  CloseFd(&listen_fd_);
  CloseFd(&pipe_fd_);
  output_queue_.clear();
  reader_.Clear();
}

bool Channel::Send(Message* message) {
  // Ownership is taken first, so a closed channel still frees the message.
  std::unique_ptr<Message> owned(message);
  if (closed_)
    return false;
  output_queue_.push_back(std::move(owned));
  // Before connection the message only waits in the queue, and with a write watch armed the watch
  // drains it. Send still returns true when the immediate write fails, because that failure goes
  // to the listener.
  if (connected_ && !write_watch_armed_ && !ProcessOutgoingMessages())
    ReportError();
  return true;
}

void Channel::OnFileCanReadWithoutBlocking(int fd) {
  if (closed_)
    return;
  if (fd == listen_fd_) {
    AcceptConnection();
    return;
  }
  // The local copy keeps the flag alive even if a listener callback deletes this channel.
  std::shared_ptr<bool> alive = alive_;
  const bool ok = ProcessIncomingData();
  // After deletion no member may be touched, and after a close no second report is made.
  if (!*alive || closed_)
    return;
  if (!ok)
    ReportError();
}

void Channel::OnFileCanWriteWithoutBlocking(int fd) {
  if (closed_ || fd != pipe_fd_)
    return;
  if (!ProcessOutgoingMessages())
    ReportError();
}

void Channel::AcceptConnection() {
  for (;;) {
    // Loops until accept4 fails or would block, so every pending connection is handled in one
    // readiness event.
    int fd = HANDLE_EINTR(
        accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd < 0) {
      return;  // nothing more waiting
    }
    if (pipe_fd_ >= 0) {
      // One instance: the pipe already has its client.
      close(fd);
      continue;
    }
    ucred cred;
    socklen_t cred_len = sizeof(cred);
    // Checks the peer credentials; a client whose uid differs from this process's effective uid is
    // refused, and the loop goes on to the next one.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &cred_len) != 0 ||
        cred.uid != geteuid()) {
      LOG(WARNING) << "Refused a client of pipe \"" << pipe_name_
                   << "\" that runs under another user";
      close(fd);
      continue;
    }
    pipe_fd_ = fd;
    OnConnectionEstablished();
    return;
  }
}

void Channel::OnConnectionEstablished() {
  connected_ = true;
  // The read watch is set first; then the queued hello and any earlier sends are flushed.
  if (!WatchPipe(false) || !ProcessOutgoingMessages()) {
    ReportError();
    return;
  }
  // Bytes the peer wrote before we started watching are picked up by the
  // (level-triggered) read watch.
}

bool Channel::WatchPipe(bool want_write) {
  // Any previous watch is replaced, and write_watch_armed_ records which kind is now active.
  pipe_watcher_.StopWatchingFileDescriptor();
  write_watch_armed_ = want_write;
  return base::MessageLoopForIO::current()->WatchFileDescriptor(
      pipe_fd_, true,
      want_write ? base::MessagePumpEpoll::WATCH_READ_WRITE
                 : base::MessagePumpEpoll::WATCH_READ,
      &pipe_watcher_, this);
}

bool Channel::ProcessIncomingData() {
  std::shared_ptr<bool> alive = alive_;
  bool dispatch_failed = false;
  // Returning false from the callback makes the reader stop, which happens on a dispatch failure
  // or when the listener closed or destroyed the channel.
  auto dispatch = [this, &alive, &dispatch_failed](const Message& message) {
    if (!DispatchMessage(message)) {
      dispatch_failed = true;
      return false;
    }
    return *alive && !closed_;
  };
  char buffer[kReadBufferSize];
  for (;;) {
    // Reads until the socket has no more data, so one readiness event consumes everything
    // available.
    ssize_t n = HANDLE_EINTR(read(pipe_fd_, buffer, sizeof(buffer)));
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return true;
      PLOG(WARNING) << "Read from pipe \"" << pipe_name_ << "\" failed";
      return false;
    }
    if (n == 0)
      return false;  // the peer closed its end
    switch (reader_.Append(buffer, static_cast<size_t>(n), dispatch)) {
      case MessageReader::Status::kOk:
        break;
      case MessageReader::Status::kTooBig:
        LOG(ERROR) << "IPC message is too big: " << reader_.too_big_count();
        return false;
      case MessageReader::Status::kStopped:
        // A bad hello, or the listener closed or destroyed the channel.
        if (!*alive || closed_)
          return true;
        // A stop caused by a failed dispatch, such as a bad hello or a message before the hello,
        // becomes a channel error.
        return !dispatch_failed;
    }
  }
}

bool Channel::DispatchMessage(const Message& message) {
  if (IsInternalMessage(message))
    return HandleHello(message);
  if (!hello_received_) {
    // Nothing but the hello may open the conversation.
    LOG(ERROR) << "Pipe \"" << pipe_name_ << "\": message of type "
               << message.type() << " before the hello";
    return false;
  }
  std::shared_ptr<bool> alive = alive_;
  // The listener may close or destroy the channel here, hence the checks before
  // OnBadMessageReceived.
  listener_->OnMessageReceived(message);
  if (*alive && !closed_ && message.dispatch_error())
    listener_->OnBadMessageReceived(message);
  return true;
}

bool Channel::HandleHello(const Message& hello) {
  if (hello_received_) {
    // The peer's hello has been accepted already; a repeat changes nothing.
    return true;
  }
  base::PickleIterator it(hello);
  int claimed_pid = 0;
  bool failed = !it.ReadInt(&claimed_pid);
  // The pid always comes first; a server holding a secret expects the secret as the second int.
  if (!failed && validate_client_) {
    int secret = 0;
    // A missing second int counts as a failure, just like a wrong value.
    failed = !it.ReadInt(&secret) || secret != client_secret_;
  }
  if (failed) {
    LOG(ERROR) << "Pipe \"" << pipe_name_ << "\": bad hello from the peer";
    return false;
  }
  peer_pid_ = claimed_pid;
  hello_received_ = true;
  // Validation is needed only once, and later hellos return early anyway.
  validate_client_ = false;
  listener_->OnChannelConnected(claimed_pid);
  return true;
}

bool Channel::ProcessOutgoingMessages() {
  while (!output_queue_.empty()) {
    const Message& message = *output_queue_.front();
    // output_offset_ resumes a partly written front message; after 3000 bytes of a 5000-byte
    // message were sent, the next send starts at byte 3000 with 2000 left.
    const char* data =
        static_cast<const char*>(message.data()) + output_offset_;
    const size_t left = message.size() - output_offset_;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = HANDLE_EINTR(send(pipe_fd_, data, left, MSG_NOSIGNAL));
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return write_watch_armed_ || WatchPipe(true);
      PLOG(WARNING) << "Write to pipe \"" << pipe_name_ << "\" failed";
      return false;
    }
    output_offset_ += static_cast<size_t>(n);
    if (output_offset_ == message.size()) {
      output_queue_.pop_front();
      output_offset_ = 0;
    }
  }
  // Once the queue is empty, the watch drops back to read-only so that a writable socket stops
  // waking the loop.
  if (write_watch_armed_)
    return WatchPipe(false);
  return true;
}

void Channel::ReportError() {
  // At most one error report per channel, and none after an explicit Close.
  if (error_reported_ || closed_)
    return;
  error_reported_ = true;
  // The channel is closed before the listener is told, so Send calls from inside OnChannelError
  // return false.
  Close();
  listener_->OnChannelError();
}

}  // namespace IPC
