#include "launcher/fetra_process_host.h"

#include <utility>

#include "base/files/file_path.h"

FetraProcessHost::FetraProcessHost(ExitCallback on_exit)
    : child_process_host_(new ChildProcessHost()),
      on_exit_(std::move(on_exit)) {
  child_process_host_->AddObserver(this);
  child_process_host_->Init(base::FilePath(kProgramName));
}

FetraProcessHost::~FetraProcessHost() {
  child_process_host_->RemoveObserver(this);
  if (routing_id_ == -1) {
    // No route to remove, so the ChildProcessHost would never end itself:
    // destroying it closes the pipe and ends a worker that still runs.
    delete child_process_host_;
    child_process_host_ = nullptr;
    return;
  }
  // The host, left without routes, closes the pipe and deletes itself after
  // the current task.
  child_process_host_->RemoveRoute(routing_id_);
  child_process_host_->Shutdown(0, /*wait=*/true);
  child_process_host_ = nullptr;
}

void FetraProcessHost::ProcessExited(ChildProcessHost* host,
                                     WorkerTerminationStatus status,
                                     int exit_code) {
  if (!on_exit_)
    return;
  // The task may destroy this host inside the callback.
  ExitCallback on_exit = on_exit_;
  on_exit(exit_code);
}
