/*
 * Implements a worker's main-thread channel endpoint. The constructor reads the channel name, and
 * Init registers the object for this thread, opens a client SyncChannel on the process object's IO
 * runner and shutdown event, and posts EnsureConnected through a weak pointer. OnChannelConnected
 * invalidates that pointer, which turns the posted task into a no-op; otherwise it ends the
 * process when it runs. OnMessageReceived handles two process-level types itself, sends
 * control-routed messages to the overridable hook and routes the rest through the router, whose
 * Send comes back into this object's Send.
 */
#include "fetra/src/content/child/child_thread_impl.h"

#include <unistd.h>

#include <limits>
#include <utility>

#include "base/bind.h"
#include "base/command_line.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop/message_loop.h"
#include "fetra/src/content/child/child_process.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_channel_proxy.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_filter.h"

namespace content {

namespace {

constexpr char kChannelSwitch[] = "channel";
constexpr char kIpcConnectionTimeoutSwitch[] = "ipc-connection-timeout";
constexpr int kDefaultConnectionTimeoutSeconds = 15;

thread_local ChildThreadImpl* g_current_child_thread = nullptr;

}  // namespace

// ChildThread -----------------------------------------------------------------

ChildThread::~ChildThread() = default;

// static
ChildThread* ChildThread::Get() {
  return ChildThreadImpl::current();
}

// ChildThreadMessageRouter ----------------------------------------------------

ChildThreadImpl::ChildThreadMessageRouter::ChildThreadMessageRouter(
    ChildThread* sender)
    : sender_(sender) {}

bool ChildThreadImpl::ChildThreadMessageRouter::Send(IPC::Message* msg) {
  return sender_->Send(msg);
}

// ChildThreadImpl -------------------------------------------------------------

ChildThreadImpl::ChildThreadImpl()
    : channel_name_(base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          kChannelSwitch)),
      router_(this) {
  Init();
}

ChildThreadImpl::~ChildThreadImpl() {
  // Closing drops the listener, so nothing more is dispatched to us.
  channel_.reset();
  // The check keeps the destruction of an older object from clearing a newer object that
  // registered itself since.
  if (g_current_child_thread == this)
    g_current_child_thread = nullptr;
}

// static
ChildThreadImpl* ChildThreadImpl::current() {
  return g_current_child_thread;
}

// static
base::TimeDelta ChildThreadImpl::ConnectionTimeoutFromSwitch(
    std::string_view value) {
  const base::TimeDelta fallback =
      base::TimeDelta::FromSeconds(kDefaultConnectionTimeoutSeconds);
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  if (i == value.size())
    return fallback;  // empty, or a sign alone
  int64_t magnitude = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (c < '0' || c > '9')
      return fallback;
    magnitude = magnitude * 10 + (c - '0');
    // The bound admits max+1, so "-2147483648" parses; it also stops a long digit string before it
    // overflows int64.
    if (magnitude >
        static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
      return fallback;
  }
  const int64_t seconds = negative ? -magnitude : magnitude;
  // Only a positive max+1 reaches this point: "2147483648" gives the fallback, while
  // "-2147483648", "-5" and "30" are returned as parsed.
  if (seconds > std::numeric_limits<int32_t>::max())
    return fallback;
  return base::TimeDelta::FromSeconds(seconds);
}

void ChildThreadImpl::Init() {
  g_current_child_thread = this;
  on_channel_error_called_ = false;
  message_loop_ = base::MessageLoop::current();

  ChildProcess* process = ChildProcess::current();
  // The pipe is opened here, on the main thread; connecting and all pipe IO
  // run on the IO thread.
  channel_ = IPC::SyncChannel::Create(channel_name_, IPC::Channel::MODE_CLIENT,
                                      this, process->io_task_runner(),
                                      process->GetShutDownEvent());

  base::TimeDelta timeout = ConnectionTimeoutFromSwitch(
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          kIpcConnectionTimeoutSwitch));
  // A negative value such as "-5" becomes a zero delay, so unless the connection is reported
  // before that first task runs, the process ends.
  if (timeout < base::TimeDelta())
    timeout = base::TimeDelta();  // due as soon as the main loop runs
  message_loop_->task_runner()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&ChildThreadImpl::EnsureConnected,
                     connection_timeout_factory_.GetWeakPtr()),
      timeout);
}

void ChildThreadImpl::EnsureConnected() {
  VLOG(0) << "ChildThreadImpl::EnsureConnected()";
  // _exit skips at-exit handlers and destructors, so ChildProcessMain's teardown never runs.
  _exit(0);
}

bool ChildThreadImpl::OnMessageReceived(const IPC::Message& msg) {
  switch (msg.type()) {
    case ChildProcessMsg_Shutdown::ID:
      OnShutdown();
      return true;
    case ChildProcessMsg_SetProcessBackgrounded::ID: {
      bool backgrounded = false;
      // A payload that fails to read is still reported as handled and is dropped.
      if (ChildProcessMsg_SetProcessBackgrounded::Read(msg, &backgrounded))
        OnProcessBackgrounded(backgrounded);
      return true;
    }
    default:
      break;
  }
  if (msg.routing_id() == IPC::kControlRoutingId)
    return OnControlMessageReceived(msg);
  return router_.OnMessageReceived(msg);
}

void ChildThreadImpl::OnChannelConnected(int32_t peer_pid) {
  // Invalidating the weak pointers turns the pending EnsureConnected task into a no-op.
  connection_timeout_factory_.InvalidateWeakPtrs();
}

void ChildThreadImpl::OnChannelError() {
  on_channel_error_called_ = true;
  // QuitWhenIdle lets tasks already queued finish before Run returns in ChildProcessMain.
  message_loop_->QuitWhenIdle();
}

void ChildThreadImpl::OnBadMessageReceived(const IPC::Message& msg) {}

void ChildThreadImpl::Shutdown() {}

bool ChildThreadImpl::OnControlMessageReceived(const IPC::Message& msg) {
  return false;
}

void ChildThreadImpl::OnProcessBackgrounded(bool backgrounded) {
  message_loop_->SetTimerSlack(backgrounded ? base::TIMER_SLACK_MAXIMUM
                                            : base::TIMER_SLACK_NONE);
}

void ChildThreadImpl::OnShutdown() {
  base::MessageLoop::current()->QuitWhenIdle();
}

void ChildThreadImpl::AddFilter(std::shared_ptr<IPC::MessageFilter> filter) {
  if (channel_)
    channel_->AddFilter(std::move(filter));
}

bool ChildThreadImpl::Send(IPC::Message* msg) {
  if (!channel_) {
    delete msg;
    return false;
  }
  return channel_->Send(msg);
}

}  // namespace content
