/*
 * Owns one worker process and its server-side channel. Init creates the channel and a launcher;
 * messages sent before the worker is both launched and connected are queued, then flushed by
 * OnReady, which also tells observers ProcessReady. Incoming messages go to per-route listeners,
 * apart from the control shutdown request. A channel error, a failed launch or an exit without a
 * connection ends in ProcessDied, which resets the launcher and channel and reports the exit
 * status; once the last route is removed, Cleanup notifies observers and posts the host's own
 * deletion.
 */
#include "launcher/child_process_host.h"

#include <algorithm>
#include <utility>

#include "base/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/thread_task_runner_handle.h"
#include "base/time/time.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_channel_proxy.h"
#include "ipc/ipc_message.h"
#include "launcher/launcher_process.h"

namespace {

// How long a worker whose channel broke may take to finish ending before it
// counts as still running. The channel breaks while the worker's process is
// being torn down, a moment before its exit code can be read.
constexpr int kEndingWorkerGraceMs = 1000;

}  // namespace

// static
const char* const ChildProcessHost::kSwitchesCopiedToWorker[7] = {
    "disable-logging",
    "enable-logging",
    "ipc-connection-timeout",
    "log-level",
    "v",
    "vmodule",
    "wait-for-debug-dlg",
};

ChildProcessHost::ChildProcessHost() = default;

ChildProcessHost::~ChildProcessHost() {
  // Weak pointers are invalidated first, so an observer loop that destroyed the host sees a null
  // self once the call returns.
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  weak_factory_.InvalidateWeakPtrs();
  channel_.reset();
  queued_messages_.clear();
  child_process_launcher_.reset();
}

// static
std::unique_ptr<base::CommandLine> ChildProcessHost::MakeWorkerCommandLine(
    const base::FilePath& program,
    const std::string& channel_id,
    const base::CommandLine& launcher_cmdline) {
  // Gives the worker the channel id and copies only those listed logging and debugging switches
  // that the launcher's command line has.
  auto cmdline = std::make_unique<base::CommandLine>(program);
  cmdline->AppendSwitchASCII("channel", channel_id);
  cmdline->CopySwitchesFrom(launcher_cmdline, kSwitchesCopiedToWorker,
                            std::size(kSwitchesCopiedToWorker));
  return cmdline;
}

bool ChildProcessHost::Init(const base::FilePath& program_path) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A live channel means there is nothing to do; after ProcessDied the channel is gone, so a new
  // call starts a fresh channel and worker.
  if (channel_)
    return true;
  CHECK(LauncherProcess::current());
  connected_ = false;
  sent_render_process_ready_ = false;

  const std::string channel_id = IPC::Channel::GenerateVerifiedChannelID();
  channel_ =
      IPC::ChannelProxy::Create(channel_id, IPC::Channel::MODE_SERVER, this,
                                LauncherProcess::current()->io_task_runner());

  child_process_launcher_ = std::make_unique<ChildProcessLauncher>(
      MakeWorkerCommandLine(program_path, channel_id,
                            *base::CommandLine::ForCurrentProcess()),
      this, /*terminate_on_shutdown=*/true);
  initialized_ = true;
  return true;
}

bool ChildProcessHost::Send(IPC::Message* message) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // The message is owned from here on; returning false deletes it unsent.
  std::unique_ptr<IPC::Message> owned(message);
  if (!channel_) {
    // Once Init has run, a channel that was since reset (ProcessDied, Cleanup) drops messages;
    // before Init they are queued.
    if (initialized_)
      return false;
    queued_messages_.push_back(std::move(owned));
    return true;
  }
  // While the worker is still launching, messages wait for OnReady.
  if (child_process_launcher_ && child_process_launcher_->IsLaunching()) {
    queued_messages_.push_back(std::move(owned));
    return true;
  }
  return channel_->Send(owned.release());
}

int ChildProcessHost::GetNextRoutingID() {
  return ++next_routing_id_;
}

void ChildProcessHost::AddRoute(int routing_id, IPC::Listener* listener) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A duplicate routing id is fatal.
  CHECK(!listeners_.Lookup(routing_id))
      << "Found Routing ID Conflict: " << routing_id;
  listeners_.AddWithID(listener, routing_id);
}

void ChildProcessHost::RemoveRoute(int routing_id) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  listeners_.Remove(routing_id);
  // Removing the last route schedules the host's deletion.
  Cleanup();
}

void ChildProcessHost::AddObserver(ChildProcessHostObserver* observer) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (std::find(observers_.begin(), observers_.end(), observer) ==
      observers_.end()) {
    observers_.push_back(observer);
  }
}

void ChildProcessHost::RemoveObserver(ChildProcessHostObserver* observer) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                   observers_.end());
}

bool ChildProcessHost::Shutdown(int exit_code, bool wait) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Nothing to terminate before a launch has completed.
  if (!child_process_launcher_ || child_process_launcher_->IsLaunching())
    return false;
  return child_process_launcher_->GetWorkerProcess().Terminate(exit_code, wait);
}

bool ChildProcessHost::OnMessageReceived(const IPC::Message& message) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Once deletion is scheduled, messages are no longer dispatched.
  if (deleting_soon_)
    return false;
  if (message.routing_id() == IPC::kControlRoutingId) {
    if (message.type() == ChildProcessHostMsg_ShutdownRequest::ID) {
      OnShutdownRequest();
      return true;
    }
    return false;
  }
  IPC::Listener* listener = listeners_.Lookup(message.routing_id());
  if (!listener)
    return false;
  // An unreadable payload is marked on the message; the channel then calls
  // OnBadMessageReceived.
  return listener->OnMessageReceived(message);
}

void ChildProcessHost::OnShutdownRequest() {
  // Goes through Send, so during a launch the reply is queued.
  Send(new ChildProcessMsg_Shutdown());
}

void ChildProcessHost::OnChannelConnected(int32_t peer_pid) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  connected_ = true;
  // Connection and launch can finish in either order; whichever comes second triggers OnReady.
  if (IsReady())
    OnReady();
}

void ChildProcessHost::OnProcessLaunched() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (IsReady())
    OnReady();
}

bool ChildProcessHost::IsReady() const {
  // True only once per worker: after the connection, after the launch, with a valid process, and
  // before ready was sent.
  return connected_ && !sent_render_process_ready_ && child_process_launcher_ &&
         !child_process_launcher_->IsLaunching() &&
         child_process_launcher_->GetWorkerProcess().IsValid();
}

void ChildProcessHost::OnReady() {
  sent_render_process_ready_ = true;
  base::WeakPtr<ChildProcessHost> self = weak_factory_.GetWeakPtr();
  // Iterates a copy because observers may add or remove themselves; each is called only if still
  // registered, and a destroyed host stops the loop.
  const std::vector<ChildProcessHostObserver*> observers = observers_;
  for (ChildProcessHostObserver* observer : observers) {
    if (!self)
      return;
    if (std::find(observers_.begin(), observers_.end(), observer) !=
        observers_.end()) {
      observer->ProcessReady(this);
    }
  }
  if (!self)
    return;
  // Flushes the queue in order once the observers have run, stopping if the channel went away.
  while (!queued_messages_.empty() && channel_) {
    channel_->Send(queued_messages_.front().release());
    queued_messages_.pop_front();
  }
}

void ChildProcessHost::OnBadMessageReceived(const IPC::Message& message) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  LOG(ERROR) << "bad message " << message.type() << " terminating renderer.";
  if (child_process_launcher_ && !child_process_launcher_->IsLaunching())
    child_process_launcher_->GetWorkerProcess().Terminate(3, /*wait=*/false);
}

void ChildProcessHost::OnChannelError() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ProcessDied(/*known_dead=*/true, std::nullopt);
}

void ChildProcessHost::OnProcessLaunchFailed() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A fixed exit code of -1 is reported with the launch-failed status.
  ProcessDied(/*known_dead=*/true,
              ExitInfo{WORKER_TERMINATION_STATUS_LAUNCH_FAILED, -1});
}

void ChildProcessHost::OnProcessEnded() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // A worker that connected is reported through the channel error that its
  // end brings; one that never connected has no channel to tell of it.
  if (deleting_soon_ || connected_)
    return;
  ProcessDied(/*known_dead=*/true, std::nullopt);
}

void ChildProcessHost::ProcessDied(bool known_dead,
                                   std::optional<ExitInfo> exit_info) {
  // With no exit info and no launcher, observers hear a normal termination with code 0.
  ExitInfo info{WORKER_TERMINATION_STATUS_NORMAL_TERMINATION, 0};
  if (exit_info) {
    info = *exit_info;
  } else if (child_process_launcher_) {
    // Gives a dying worker up to 1000 ms to exit, so that its real exit code can be read.
    if (known_dead && !child_process_launcher_->IsLaunching()) {
      child_process_launcher_->GetWorkerProcess().WaitForExitWithTimeout(
          base::TimeDelta::FromMilliseconds(kEndingWorkerGraceMs), nullptr);
    }
    info.status =
        child_process_launcher_->GetExitStatus(known_dead, &info.exit_code);
    // A worker known dead that still looks alive after the wait is reported as crashed.
    if (known_dead && info.status == WORKER_TERMINATION_STATUS_STILL_RUNNING)
      info.status = WORKER_TERMINATION_STATUS_PROCESS_CRASHED;
  }

  // A worker that still runs is terminated with exit code 0.
  child_process_launcher_.reset();
  channel_.reset();
  queued_messages_.clear();

  base::WeakPtr<ChildProcessHost> self = weak_factory_.GetWeakPtr();
  const std::vector<ChildProcessHostObserver*> observers = observers_;
  for (ChildProcessHostObserver* observer : observers) {
    // An observer may remove itself, or destroy this host, in the call.
    if (!self)
      return;
    if (std::find(observers_.begin(), observers_.end(), observer) !=
        observers_.end()) {
      observer->ProcessExited(this, info.status, info.exit_code);
    }
  }
}

void ChildProcessHost::Cleanup() {
  // Runs only once, and only after the last route is gone.
  if (!listeners_.IsEmpty() || deleting_soon_)
    return;
  const std::vector<ChildProcessHostObserver*> observers = observers_;
  // A live channel means ProcessDied has not run, so observers get a normal termination with code
  // 0 before ProcessHostDestroyed.
  if (channel_) {
    for (ChildProcessHostObserver* observer : observers)
      observer->ProcessExited(this,
                              WORKER_TERMINATION_STATUS_NORMAL_TERMINATION, 0);
  }
  for (ChildProcessHostObserver* observer : observers)
    observer->ProcessHostDestroyed(this);

  // Deletion is posted, not done here, so the caller's stack, such as ReleaseChildProcessHost, can
  // still use the host.
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE,
      base::BindOnce([](ChildProcessHost* host) { delete host; }, this));
  // Blocks re-entry and stops OnMessageReceived and OnProcessEnded from acting.
  deleting_soon_ = true;
  channel_.reset();
}

void ReleaseChildProcessHost(ChildProcessHost* host,
                             ChildProcessHostObserver* observer,
                             int routing_id) {
  host->RemoveObserver(observer);
  // A routing id of -1 deletes the host directly instead of removing a route.
  if (routing_id == -1) {
    delete host;
    return;
  }
  host->RemoveRoute(routing_id);
  // The host is still alive here even if RemoveRoute scheduled its deletion, since that runs as a
  // posted task.
  host->Shutdown(0, /*wait=*/true);
}
