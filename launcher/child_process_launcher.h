// Starts one worker process on "ProcessLauncherThread", hands the outcome to
// its client on the UI thread, answers questions about the worker's exit and
// terminates the worker when it is itself destroyed.

#ifndef LAUNCHER_CHILD_PROCESS_LAUNCHER_H_
#define LAUNCHER_CHILD_PROCESS_LAUNCHER_H_

#include <memory>

#include "base/command_line.h"
#include "base/memory/ref_counted.h"
#include "base/memory/weak_ptr.h"
#include "base/process/kill.h"
#include "base/process/process.h"
#include "base/single_thread_task_runner.h"

// How a worker ended (or did not start), from its exit code.
enum WorkerTerminationStatus {
  WORKER_TERMINATION_STATUS_NORMAL_TERMINATION =
      base::TERMINATION_STATUS_NORMAL_TERMINATION,
  WORKER_TERMINATION_STATUS_ABNORMAL_TERMINATION =
      base::TERMINATION_STATUS_ABNORMAL_TERMINATION,
  WORKER_TERMINATION_STATUS_PROCESS_WAS_KILLED =
      base::TERMINATION_STATUS_PROCESS_WAS_KILLED,
  WORKER_TERMINATION_STATUS_PROCESS_CRASHED =
      base::TERMINATION_STATUS_PROCESS_CRASHED,
  WORKER_TERMINATION_STATUS_STILL_RUNNING =
      base::TERMINATION_STATUS_STILL_RUNNING,
  WORKER_TERMINATION_STATUS_LAUNCH_FAILED =
      base::TERMINATION_STATUS_LAUNCH_FAILED,
};

class ProcessExitWatcher;

class ChildProcessLauncher {
 public:
  class Client {
   public:
    // The worker process exists.
    virtual void OnProcessLaunched() = 0;
    // The worker process could not be created.
    virtual void OnProcessLaunchFailed() {}
    // The launched worker process has ended (seen on its process
    // descriptor, whether or not it ever connected).
    virtual void OnProcessEnded() {}

   protected:
    virtual ~Client() = default;
  };

  // Starts launching `cmdline` at once. Must be called on a thread with a
  // message loop while a LauncherProcess exists.
  ChildProcessLauncher(std::unique_ptr<base::CommandLine> cmdline,
                       Client* client,
                       bool terminate_on_shutdown);
  ChildProcessLauncher(const ChildProcessLauncher&) = delete;
  ChildProcessLauncher& operator=(const ChildProcessLauncher&) = delete;
  ~ChildProcessLauncher();

  bool IsLaunching() const { return launching_; }

  // Invalid while launching, after a failed launch and once the exit is
  // known.
  const base::Process& GetWorkerProcess() const { return process_; }

  // The worker's termination status, with its exit code through `exit_code`
  // when given. A running worker gives STILL_RUNNING and 258; once the exit
  // is known later calls return the stored values.
  WorkerTerminationStatus GetExitStatus(bool known_dead, int* exit_code);

 private:
  void Launch(std::unique_ptr<base::CommandLine> cmdline);
  static void LaunchOnLauncherThread(
      std::unique_ptr<base::CommandLine> cmdline,
      base::scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
      base::scoped_refptr<base::SingleThreadTaskRunner> launcher_runner,
      base::WeakPtr<ChildProcessLauncher> launcher,
      bool terminate_on_shutdown);
  static void DidLaunch(
      base::WeakPtr<ChildProcessLauncher> launcher,
      bool terminate_on_shutdown,
      base::scoped_refptr<base::SingleThreadTaskRunner> launcher_runner,
      base::Process process);
  void Notify(base::Process process);
  void UpdateExitStatus();
  void OnProcessEnded();
  void StopWatchingExit();

  Client* client_;  // not owned
  base::Process process_;
  WorkerTerminationStatus termination_status_ =
      WORKER_TERMINATION_STATUS_NORMAL_TERMINATION;
  int exit_code_ = 0;
  bool launching_ = true;
  const bool terminate_on_shutdown_;
  base::scoped_refptr<base::SingleThreadTaskRunner> launcher_task_runner_;
  base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner_;
  // Used on the IO thread while the worker runs; deleted there.
  std::unique_ptr<ProcessExitWatcher> exit_watcher_;

  base::WeakPtrFactory<ChildProcessLauncher> weak_factory_{this};
};

#endif  // LAUNCHER_CHILD_PROCESS_LAUNCHER_H_
