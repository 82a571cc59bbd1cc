// The launcher's side of one worker process: the channel to it, its launch,
// the messages sent to it (held back until the worker is ready) and the
// dispatch of what it sends, on the UI thread.
//
// A worker host creates one per start of a worker process:
//
//   host->AddObserver(this);
//   host->Init("QVFetra.exe");                 // launch + channel
//   int id = host->GetNextRoutingID();         // 1 on a new host
//   host->AddRoute(id, listener);              // replies under `id`
//   host->Send(new IPC::Message(...));         // queued until ProcessReady
//   ...
//   host->RemoveRoute(id);  // the last route gone: the host closes the pipe
//                           // and deletes itself after the current task

#ifndef LAUNCHER_CHILD_PROCESS_HOST_H_
#define LAUNCHER_CHILD_PROCESS_HOST_H_

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/memory/weak_ptr.h"
#include "base/threading/thread_checker.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_sender.h"
#include "launcher/child_process_host_observer.h"
#include "launcher/child_process_launcher.h"

namespace IPC {
class ChannelProxy;
class Message;
}  // namespace IPC

// The listeners of a host by routing id (not owned).
class ListenerMap {
 public:
  IPC::Listener* Lookup(int routing_id) const {
    auto it = map_.find(routing_id);
    return it == map_.end() ? nullptr : it->second;
  }
  void AddWithID(IPC::Listener* listener, int routing_id) {
    map_[routing_id] = listener;
  }
  void Remove(int routing_id) { map_.erase(routing_id); }
  bool IsEmpty() const { return map_.empty(); }

 private:
  std::map<int, IPC::Listener*> map_;
};

class ChildProcessHost : public IPC::Sender,
                         public IPC::Listener,
                         public ChildProcessLauncher::Client {
 public:
  // The launcher's own switches that every worker gets too, in this order.
  static const char* const kSwitchesCopiedToWorker[7];

  ChildProcessHost();
  ChildProcessHost(const ChildProcessHost&) = delete;
  ChildProcessHost& operator=(const ChildProcessHost&) = delete;
  ~ChildProcessHost() override;

  // The worker's command line: `program`, the switch "channel" with
  // `channel_id`, then those of the copied switches that `launcher_cmdline`
  // carries, with their values.
  static std::unique_ptr<base::CommandLine> MakeWorkerCommandLine(
      const base::FilePath& program,
      const std::string& channel_id,
      const base::CommandLine& launcher_cmdline);

  // Starts a worker process from `program_path` (a bare file name, found in
  // the launcher's directory) with a new channel. Does nothing while a
  // channel exists. Always returns true.
  bool Init(const base::FilePath& program_path);

  // IPC::Sender. True when the message was handed to the channel or queued;
  // false when it was destroyed unsent (the worker died or the host was
  // cleaned up).
  bool Send(IPC::Message* message) override;

  // 1, 2, 3, ... for the life of the host.
  int GetNextRoutingID();
  // A routing id that is already registered ends the launcher.
  void AddRoute(int routing_id, IPC::Listener* listener);
  // Removing the last route cleans the host up (see Cleanup).
  void RemoveRoute(int routing_id);

  void AddObserver(ChildProcessHostObserver* observer);
  void RemoveObserver(ChildProcessHostObserver* observer);

  // Terminates the worker with `exit_code`, waiting up to 60 s for its end
  // when `wait` is set. False (and nothing done) without a launched worker.
  bool Shutdown(int exit_code, bool wait);

  // IPC::Listener:
  bool OnMessageReceived(const IPC::Message& message) override;
  void OnChannelConnected(int32_t peer_pid) override;
  void OnChannelError() override;
  void OnBadMessageReceived(const IPC::Message& message) override;

  // ChildProcessLauncher::Client:
  void OnProcessLaunched() override;
  void OnProcessLaunchFailed() override;
  void OnProcessEnded() override;

 private:
  struct ExitInfo {
    WorkerTerminationStatus status;
    int exit_code;
  };

  bool IsReady() const;
  void OnReady();
  void OnShutdownRequest();
  void ProcessDied(bool known_dead, std::optional<ExitInfo> exit_info);
  void Cleanup();

  std::unique_ptr<IPC::ChannelProxy> channel_;
  bool initialized_ = false;
  bool deleting_soon_ = false;
  ListenerMap listeners_;
  std::vector<ChildProcessHostObserver*> observers_;  // not owned
  std::deque<std::unique_ptr<IPC::Message>> queued_messages_;
  std::unique_ptr<ChildProcessLauncher> child_process_launcher_;
  bool connected_ = false;
  bool sent_render_process_ready_ = false;
  std::atomic<int> next_routing_id_{0};

  THREAD_CHECKER(thread_checker_);

  base::WeakPtrFactory<ChildProcessHost> weak_factory_{this};
};

// How a worker host lets go of its ChildProcessHost: it stops observing it;
// when it registered a route (`routing_id` is not -1) it removes the route
// and shuts the worker down with exit code 0, waiting for it, and the host,
// left without routes, closes its pipe and deletes itself after the current
// task. Without a route the host would never end itself, so it is deleted at
// once, which closes the pipe and ends a worker that is still being created
// or runs.
void ReleaseChildProcessHost(ChildProcessHost* host,
                             ChildProcessHostObserver* observer,
                             int routing_id);

#endif  // LAUNCHER_CHILD_PROCESS_HOST_H_
