// Runs the download worker "QVFetra.exe" for a download task.
//
// The task owns the host. Starting a worker and talking to it:
//
//   process_host_ = std::make_unique<FetraProcessHost>(base::BindRepeating(
//       &FetraDownloadTaskBase::OnFetraProcessExit, base::Unretained(this)));
//   ChildProcessHost* host = process_host_->child_process_host();
//   routing_id_ = host->GetNextRoutingID();      // 1
//   host->AddRoute(routing_id_, this);           // replies reach this task
//   process_host_->set_routing_id(routing_id_);  // removed on destruction
//   host->Send(new FetraProcessMsg_StartDownLoad(params));  // waits for ready
//
// The replies arrive through the task's IPC::Listener::OnMessageReceived on
// the UI thread. When the worker goes (ends, crashes, can't be launched, or
// its channel fails) the exit callback gets its exit code (-1 when it could
// not be launched); the task may destroy the host inside the callback.
// Destroying the host removes the route, terminates the worker with exit
// code 0 and lets the ChildProcessHost delete itself.

#ifndef LAUNCHER_FETRA_PROCESS_HOST_H_
#define LAUNCHER_FETRA_PROCESS_HOST_H_

#include "base/callback.h"
#include "base/threading/thread_checker.h"
#include "launcher/child_process_host.h"
#include "launcher/child_process_host_observer.h"

class FetraProcessHost : public ChildProcessHostObserver {
 public:
  using ExitCallback = base::RepeatingCallback<void(int exit_code)>;

  // Starts the worker at once.
  explicit FetraProcessHost(ExitCallback on_exit);
  FetraProcessHost(const FetraProcessHost&) = delete;
  FetraProcessHost& operator=(const FetraProcessHost&) = delete;
  ~FetraProcessHost() override;

  // The ChildProcessHost of the current worker (owned by this host until it
  // is destroyed).
  ChildProcessHost* child_process_host() const {
    return child_process_host_.get();
  }

  // The id under which the task registered itself on the ChildProcessHost;
  // -1 until recorded.
  int routing_id() const { return child_process_host_.routing_id(); }
  void set_routing_id(int routing_id) {
    child_process_host_.set_routing_id(routing_id);
  }

  // ChildProcessHostObserver:
  void ProcessExited(ChildProcessHost* host,
                     WorkerTerminationStatus status,
                     int exit_code) override;

 private:
  ExitCallback on_exit_;
  // Released when this host goes.
  ScopedChildProcessHost child_process_host_;
  THREAD_CHECKER(thread_checker_);
};

#endif  // LAUNCHER_FETRA_PROCESS_HOST_H_
