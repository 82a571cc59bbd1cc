/*
 * Holds the ChildProcessHost of one worker and hands the worker's exit code to the task's
 * callback. Every call is made on one thread, which debug builds check.
 */
#include "launcher/fetra_process_host.h"

#include <utility>

#include "base/files/file_path.h"
#include "launcher/worker_programs.h"

FetraProcessHost::FetraProcessHost(ExitCallback on_exit)
    : on_exit_(std::move(on_exit)) {
  child_process_host_ =
      ScopedChildProcessHost(this, base::FilePath(kFetraExeName));
}

FetraProcessHost::~FetraProcessHost() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  child_process_host_.Reset();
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
