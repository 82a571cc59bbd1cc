/*
 * Runs a Channel on an IO thread while the listener stays on the thread that created the proxy.
 * The shared Context is both the channel's listener and the hop between the threads. Each event
 * from the IO side is reposted to the listener thread, and each send, filter or close from the
 * proxy is posted to the IO runner. Tasks hold a shared_ptr to the Context, so it lives until its
 * queued tasks have run, even after the proxy is gone. SyncChannel adds a shutdown event that
 * makes Send refuse messages once it is signalled.
 */
#include "ipc/ipc_channel_proxy.h"

#include <utility>
#include <vector>

#include "base/bind.h"
#include "base/location.h"
#include "base/synchronization/waitable_event.h"
#include "base/thread_task_runner_handle.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_filter.h"

namespace IPC {

// Shared by the proxy (listener thread) and the channel's IO thread. The
// channel lives on the IO thread; the listener pointer is read and cleared
// on the listener thread only.
class ChannelProxy::Context : public Listener,
                              public std::enable_shared_from_this<Context> {
 public:
  // The listener runner is taken from the thread constructing the Context, which is the proxy's
  // creating thread.
  Context(Listener* listener,
          base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner)
      : listener_(listener),
        listener_task_runner_(base::ThreadTaskRunnerHandle::Get()),
        ipc_task_runner_(std::move(ipc_task_runner)) {}

  ~Context() override = default;

  // Listener thread, before any IO task exists.
  void CreateChannel(const std::string& channel_id, Channel::Mode mode) {
    // This runs on the listener thread, so the pipe is made and the hello queued before any IO
    // task runs.
    channel_ = Channel::Create(channel_id, mode, this);
  }

  void StartConnecting() {
    auto self = shared_from_this();
    if (!ipc_task_runner_->PostTask(FROM_HERE,
                                    [self] { self->OnChannelOpened(); })) {
      // Without an IO thread nothing will ever connect.
      listener_task_runner_->PostTask(FROM_HERE,
                                      [self] { self->OnDispatchError(); });
    }
  }

  bool PostSend(std::unique_ptr<Message> message) {
    auto self = shared_from_this();
    // A dropped task frees the message.
    return ipc_task_runner_->PostTask(
        FROM_HERE,
        base::BindOnce(&Context::OnSendMessage, self, std::move(message)));
  }

  // Listener thread.
  void Clear() { listener_ = nullptr; }

  void PostAddFilter(std::shared_ptr<MessageFilter> filter) {
    auto self = shared_from_this();
    // The filter joins on the IO thread, in task order with sends and the close.
    ipc_task_runner_->PostTask(
        FROM_HERE, [self, filter] { self->filters_.push_back(filter); });
  }

  void PostClose() {
    auto self = shared_from_this();
    // Destroying the channel on the IO thread closes it; tasks already queued for the listener
    // still run but find listener_ cleared.
    ipc_task_runner_->PostTask(FROM_HERE, [self] { self->channel_.reset(); });
  }

  // IPC::Listener, called by the channel on the IO thread.
  bool OnMessageReceived(const Message& message) override {
    // A filter that returns true consumes the message, and it never reaches the listener.
    for (const std::shared_ptr<MessageFilter>& filter : filters_) {
      if (filter->OnMessageReceived(message))
        return true;
    }
    auto self = shared_from_this();
    // The message is captured by value, so the listener thread gets its own copy.
    listener_task_runner_->PostTask(
        FROM_HERE, [self, message] { self->OnDispatchMessage(message); });
    return true;
  }
  void OnChannelConnected(int32_t peer_pid) override {
    auto self = shared_from_this();
    listener_task_runner_->PostTask(
        FROM_HERE, [self, peer_pid] { self->OnDispatchConnected(peer_pid); });
  }
  void OnChannelError() override {
    auto self = shared_from_this();
    listener_task_runner_->PostTask(FROM_HERE,
                                    [self] { self->OnDispatchError(); });
  }

 private:
  // IO thread.
  void OnChannelOpened() {
    // A close posted before this task has already removed the channel.
    if (!channel_)
      return;
    // A failed Connect drops the channel and reports the error to the listener thread.
    if (!channel_->Connect()) {
      channel_.reset();
      OnChannelError();
    }
  }

  void OnSendMessage(std::unique_ptr<Message> message) {
    // Messages sent after the close are freed here together with the task.
    if (channel_)
      channel_->Send(message.release());
  }

  // Listener thread. The listener may close or destroy the proxy inside any
  // of its calls; |listener_| is then cleared and nothing more is delivered.
  void OnDispatchMessage(const Message& message) {
    if (!listener_)
      return;
    listener_->OnMessageReceived(message);
    // Checked again because the listener may have closed the proxy inside OnMessageReceived.
    if (listener_ && message.dispatch_error())
      listener_->OnBadMessageReceived(message);
  }
  void OnDispatchConnected(int32_t peer_pid) {
    if (listener_)
      listener_->OnChannelConnected(peer_pid);
  }
  void OnDispatchError() {
    if (listener_)
      listener_->OnChannelError();
  }

  Listener* listener_;  // not owned
  base::scoped_refptr<base::SingleThreadTaskRunner> listener_task_runner_;
  base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner_;
  std::unique_ptr<Channel> channel_;  // IO thread after creation
  std::vector<std::shared_ptr<MessageFilter>> filters_;  // IO thread
};

// static
std::unique_ptr<ChannelProxy> ChannelProxy::Create(
    const std::string& channel_id,
    Channel::Mode mode,
    Listener* listener,
    base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner) {
  std::unique_ptr<ChannelProxy> proxy(
      new ChannelProxy(listener, std::move(ipc_task_runner)));
  proxy->Init(channel_id, mode);
  return proxy;
}

ChannelProxy::ChannelProxy(
    Listener* listener,
    base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner)
    : context_(
          std::make_shared<Context>(listener, std::move(ipc_task_runner))) {}

ChannelProxy::~ChannelProxy() {
  Close();
}

void ChannelProxy::Init(const std::string& channel_id, Channel::Mode mode) {
  context_->CreateChannel(channel_id, mode);
  context_->StartConnecting();
}

bool ChannelProxy::Send(Message* message) {
  std::unique_ptr<Message> owned(message);
  if (closed_)
    return false;
  return context_->PostSend(std::move(owned));
}

void ChannelProxy::Close() {
  if (closed_)
    return;
  closed_ = true;
  // Clearing first stops deliveries already queued for the listener thread; the IO-side close
  // follows.
  context_->Clear();
  context_->PostClose();
}

void ChannelProxy::AddFilter(std::shared_ptr<MessageFilter> filter) {
  // Filters added after Close are dropped.
  if (!closed_)
    context_->PostAddFilter(std::move(filter));
}

// static
std::unique_ptr<SyncChannel> SyncChannel::Create(
    const std::string& channel_id,
    Channel::Mode mode,
    Listener* listener,
    base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner,
    base::WaitableEvent* shutdown_event) {
  std::unique_ptr<SyncChannel> channel(
      new SyncChannel(listener, std::move(ipc_task_runner), shutdown_event));
  channel->Init(channel_id, mode);
  return channel;
}

SyncChannel::SyncChannel(
    Listener* listener,
    base::scoped_refptr<base::SingleThreadTaskRunner> ipc_task_runner,
    base::WaitableEvent* shutdown_event)
    : ChannelProxy(listener, std::move(ipc_task_runner)),
      shutdown_event_(shutdown_event) {}

SyncChannel::~SyncChannel() = default;

bool SyncChannel::Send(Message* message) {
  // Once the shutdown event is signalled, messages are deleted and refused without reaching the IO
  // thread.
  if (shutdown_event_ && shutdown_event_->IsSignaled()) {
    delete message;
    return false;
  }
  return ChannelProxy::Send(message);
}

}  // namespace IPC
