/*
 * Launches a worker on the launcher thread, hands the process back to the UI thread and watches
 * for its end on the IO thread. Launch posts LaunchOnLauncherThread, which posts DidLaunch back.
 * DidLaunch calls Notify only while the launcher lives, and Notify starts a ProcessExitWatcher
 * whose end is posted back to the client as OnProcessEnded. Weak pointers cut every reply once the
 * launcher is destroyed, and with terminate_on_shutdown a worker whose launcher is gone is
 * terminated on the launcher thread.
 */
#include "launcher/child_process_launcher.h"

#include <unistd.h>

#include <utility>

#include "base/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop/message_loop.h"
#include "base/process/launch.h"
#include "base/thread_task_runner_handle.h"
#include "base/time/time.h"
#include "launcher/launcher_process.h"

// Watches a worker's process descriptor on "IOThread" and tells the UI
// thread once the worker has ended. Created on the UI thread, then used and
// destroyed on the IO thread (destroying it stops the watch).
class ProcessExitWatcher : public base::MessageLoopForIO::FdWatcher {
 public:
  // The descriptor is duplicated so the watcher, closed on the IO thread, owns its own copy while
  // the launcher closes process_ on the UI thread. A failed dup leaves -1, and Start then does
  // nothing.
  ProcessExitWatcher(
      int pidfd,
      base::scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
      base::OnceClosure on_end)
      : pidfd_(dup(pidfd)),
        reply_runner_(std::move(reply_runner)),
        on_end_(std::move(on_end)) {}
  ProcessExitWatcher(const ProcessExitWatcher&) = delete;
  ProcessExitWatcher& operator=(const ProcessExitWatcher&) = delete;
  ~ProcessExitWatcher() override {
    controller_.StopWatchingFileDescriptor();
    if (pidfd_ >= 0)
      close(pidfd_);
  }

  void Start() {
    if (pidfd_ < 0 || !on_end_)
      return;
    // Not persistent: the watch fires once, when the process descriptor turns readable at the
    // worker's exit.
    base::MessageLoopForIO::current()->WatchFileDescriptor(
        pidfd_, /*persistent=*/false, base::MessageLoopForIO::WATCH_READ,
        &controller_, this);
  }

 private:
  // base::MessageLoopForIO::FdWatcher:
  void OnFileCanReadWithoutBlocking(int fd) override {
    controller_.StopWatchingFileDescriptor();
    if (on_end_) {
      // The end is reported on the reply thread; clearing on_end_ keeps a later call from posting
      // again.
      reply_runner_->PostTask(FROM_HERE, std::move(on_end_));
      on_end_ = nullptr;
    }
  }
  void OnFileCanWriteWithoutBlocking(int fd) override {}

  const int pidfd_;
  base::scoped_refptr<base::SingleThreadTaskRunner> reply_runner_;
  base::OnceClosure on_end_;
  base::MessageLoopForIO::FdWatchController controller_;
};

namespace {

// Ends a worker whose launcher went away, without waiting for it.
void TerminateOrphanWorker(base::Process process) {
  process.Terminate(0, /*wait=*/false);
}

}  // namespace

ChildProcessLauncher::ChildProcessLauncher(
    std::unique_ptr<base::CommandLine> cmdline,
    Client* client,
    bool terminate_on_shutdown)
    : client_(client), terminate_on_shutdown_(terminate_on_shutdown) {
  LauncherProcess* launcher_process = LauncherProcess::current();
  CHECK(launcher_process);
  launcher_task_runner_ = launcher_process->launcher_task_runner();
  io_task_runner_ = launcher_process->io_task_runner();
  Launch(std::move(cmdline));
}

ChildProcessLauncher::~ChildProcessLauncher() {
  // The worker is ended on the launcher thread from a duplicate, since process_ is closed below.
  if (process_.IsValid() && terminate_on_shutdown_) {
    launcher_task_runner_->PostTask(
        FROM_HERE,
        base::BindOnce(&TerminateOrphanWorker, process_.Duplicate()));
  }
  // Invalidated first so that a DidLaunch or exit reply already posted finds no launcher;
  // DidLaunch then terminates the worker itself.
  weak_factory_.InvalidateWeakPtrs();
  StopWatchingExit();
  process_.Close();
}

void ChildProcessLauncher::Launch(std::unique_ptr<base::CommandLine> cmdline) {
  launching_ = true;
  termination_status_ = WORKER_TERMINATION_STATUS_NORMAL_TERMINATION;
  exit_code_ = 0;
  launcher_task_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(&ChildProcessLauncher::LaunchOnLauncherThread,
                     std::move(cmdline), base::ThreadTaskRunnerHandle::Get(),
                     launcher_task_runner_, weak_factory_.GetWeakPtr(),
                     terminate_on_shutdown_));
}

// static
void ChildProcessLauncher::LaunchOnLauncherThread(
    std::unique_ptr<base::CommandLine> cmdline,
    base::scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
    base::scoped_refptr<base::SingleThreadTaskRunner> launcher_runner,
    base::WeakPtr<ChildProcessLauncher> launcher,
    bool terminate_on_shutdown) {
  // Gives an invalid process when the launch fails; DidLaunch reports that as a failed launch.
  base::Process process = base::LaunchProcess(*cmdline, base::LaunchOptions());
  cmdline.reset();
  // Kept to end the worker should the reply not be delivered.
  base::Process orphan = process.Duplicate();
  // PostTask fails when the reply thread can no longer take tasks. The process bound into the task
  // is then lost with it, hence the duplicate.
  const bool posted = reply_runner->PostTask(
      FROM_HERE, base::BindOnce(&ChildProcessLauncher::DidLaunch, launcher,
                                terminate_on_shutdown, launcher_runner,
                                std::move(process)));
  // Nobody is left to hear of the worker: do not leave it running.
  if (!posted && terminate_on_shutdown && orphan.IsValid())
    TerminateOrphanWorker(std::move(orphan));
}

// static
void ChildProcessLauncher::DidLaunch(
    base::WeakPtr<ChildProcessLauncher> launcher,
    bool terminate_on_shutdown,
    base::scoped_refptr<base::SingleThreadTaskRunner> launcher_runner,
    base::Process process) {
  if (!process.IsValid())
    LOG(ERROR) << "Failed to launch child process";

  if (launcher) {
    launcher->Notify(std::move(process));
  } else if (process.IsValid() && terminate_on_shutdown) {
    launcher_runner->PostTask(
        FROM_HERE, base::BindOnce(&TerminateOrphanWorker, std::move(process)));
  }
}

void ChildProcessLauncher::Notify(base::Process process) {
  launching_ = false;
  process_ = std::move(process);
  if (process_.IsValid()) {
    exit_watcher_ = std::make_unique<ProcessExitWatcher>(
        process_.pidfd(), base::ThreadTaskRunnerHandle::Get(),
        base::BindOnce(&ChildProcessLauncher::OnProcessEnded,
                       weak_factory_.GetWeakPtr()));
    // Start must run on the IO thread, where WatchFileDescriptor needs the current IO message
    // loop.
    io_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&ProcessExitWatcher::Start,
                                  base::Unretained(exit_watcher_.get())));
    // The client may destroy this launcher inside the call.
    client_->OnProcessLaunched();
  } else {
    // process_ stays invalid, so GetExitStatus then returns LAUNCH_FAILED with the exit code 0 set
    // in Launch.
    termination_status_ = WORKER_TERMINATION_STATUS_LAUNCH_FAILED;
    client_->OnProcessLaunchFailed();
  }
}

void ChildProcessLauncher::OnProcessEnded() {
  // The client may destroy this launcher inside the call.
  client_->OnProcessEnded();
}

WorkerTerminationStatus ChildProcessLauncher::GetExitStatus(bool known_dead,
                                                            int* exit_code) {
  if (process_.IsValid())
    UpdateExitStatus();
  if (exit_code)
    *exit_code = exit_code_;
  return termination_status_;
}

void ChildProcessLauncher::UpdateExitStatus() {
  int code = 0;
  // A zero timeout polls without blocking. A running worker gives STILL_RUNNING and
  // kWaitTimeoutExitCode and keeps process_, so the next call polls again.
  if (!process_.WaitForExitWithTimeout(base::TimeDelta(), &code)) {
    termination_status_ = WORKER_TERMINATION_STATUS_STILL_RUNNING;
    exit_code_ = base::kWaitTimeoutExitCode;
    return;
  }
  exit_code_ = code;
  // The cast relies on each WorkerTerminationStatus value equalling its base counterpart.
  termination_status_ = static_cast<WorkerTerminationStatus>(
      base::GetTerminationStatusForExitCode(code));
  // Once the exit is known, the watch and the handle are dropped; later GetExitStatus calls skip
  // the poll and return the stored values.
  StopWatchingExit();
  process_.Close();
}

void ChildProcessLauncher::StopWatchingExit() {
  if (!exit_watcher_)
    return;
  // Runs after the watcher's Start; should the IO thread be gone already,
  // the watcher is left behind rather than destroyed on this thread.
  io_task_runner_->DeleteSoon(FROM_HERE, std::move(exit_watcher_));
}
