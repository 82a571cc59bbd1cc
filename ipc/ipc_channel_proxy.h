// IPC::ChannelProxy: a channel whose pipe IO runs on an IO thread while its
// owner and listener live on another thread (the launcher's UI thread, a
// worker's main thread).
//
//   // On the listener's thread (it must have a message loop):
//   std::unique_ptr<IPC::ChannelProxy> channel = IPC::ChannelProxy::Create(
//       channel_id, IPC::Channel::MODE_SERVER, this /* IPC::Listener */,
//       io_thread.task_runner());
//   channel->Send(new SomeMessage(...));   // from the owner's thread only
//   channel.reset();                        // closes the pipe
//
// - Create makes (server) or opens (client) the pipe at once on the calling
//   thread and queues the hello; connecting and all later pipe IO run on
//   the IO thread (a base::MessageLoopForIO).
// - Send hands the message to the IO thread. Messages are written in the
//   order they were sent, after the hello; those sent before the connection
//   wait for it.
// - Every listener call (OnChannelConnected, OnMessageReceived,
//   OnBadMessageReceived, OnChannelError) is posted to the thread that
//   called Create, in arrival order, and is dropped once the proxy is
//   closed or destroyed. A listener may destroy the proxy from inside any of
//   these calls.
// - A pipe that cannot be made or opened is reported as a channel error.
// - AddFilter puts a filter (ipc_message_filter.h) in front of the
//   listener: from then on every message arriving on the IO thread is
//   offered to the filters first, in the order they were added.

#ifndef IPC_IPC_CHANNEL_PROXY_H_
#define IPC_IPC_CHANNEL_PROXY_H_

#include <memory>
#include <string>

#include "base/memory/ref_counted.h"
#include "base/single_thread_task_runner.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_sender.h"

namespace base {
class WaitableEvent;
}

namespace IPC {

class Listener;
class Message;
class MessageFilter;

class ChannelProxy : public Sender {
 public:
  static std::unique_ptr<ChannelProxy> Create(
      const std::string& channel_id,
      Channel::Mode mode,
      Listener* listener,
      base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner);

  ChannelProxy(const ChannelProxy&) = delete;
  ChannelProxy& operator=(const ChannelProxy&) = delete;
  ~ChannelProxy() override;

  // Takes ownership of |message|. Returns false, destroying it, once the
  // proxy has been closed.
  bool Send(Message* message) override;

  // Drops the listener and closes the pipe on the IO thread. Idempotent;
  // the destructor calls it.
  void Close();

  // From the owner's thread. The filter is shared with the IO thread, which
  // keeps it as long as the channel.
  void AddFilter(std::shared_ptr<MessageFilter> filter);

  class Context;

 protected:
  ChannelProxy(
      Listener* listener,
      base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner);
  // Creates the channel now on this thread and starts connecting on the IO
  // thread.
  void Init(const std::string& channel_id, Channel::Mode mode);

 private:
  std::shared_ptr<Context> context_;
  bool closed_ = false;
};

// The channel a worker's child thread owns. Same as ChannelProxy; once
// |shutdown_event| is signalled (the worker's process object is going
// away) it refuses further sends. This channel carries no synchronous
// messages.
class SyncChannel : public ChannelProxy {
 public:
  static std::unique_ptr<SyncChannel> Create(
      const std::string& channel_id,
      Channel::Mode mode,
      Listener* listener,
      base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner,
      base::WaitableEvent* shutdown_event);

  ~SyncChannel() override;

  bool Send(Message* message) override;

 private:
  SyncChannel(Listener* listener,
              base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner,
              base::WaitableEvent* shutdown_event);

  base::WaitableEvent* shutdown_event_;  // not owned
};

}  // namespace IPC

#endif  // IPC_IPC_CHANNEL_PROXY_H_
