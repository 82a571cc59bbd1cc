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
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ReleaseChildProcessHost(child_process_host_, this, routing_id_);
  child_process_host_ = nullptr;
}

void FetraProcessHost::ProcessExited(ChildProcessHost* host,
                                     WorkerTerminationStatus status,
                                     int exit_code) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!on_exit_)
    return;
  // The task may destroy this host inside the callback.
  ExitCallback on_exit = on_exit_;
  on_exit.Run(exit_code);
}
