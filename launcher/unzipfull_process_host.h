// Runs the unzip worker "QVUnZip.exe" for the full-package task: sends it the
// start-unzip message once it is ready, hands its replies to the task,
// relaunches a lost worker four times and reports the fifth loss to the main
// window.

#ifndef LAUNCHER_UNZIPFULL_PROCESS_HOST_H_
#define LAUNCHER_UNZIPFULL_PROCESS_HOST_H_

#include <string>

#include "base/threading/thread_checker.h"
#include "ipc/ipc_listener.h"
#include "launcher/child_process_host.h"
#include "launcher/child_process_host_observer.h"

class FetraProcessDelegate;
class TaskDelegate;

class UnZipFullProcessHost : public ChildProcessHostObserver,
                             public IPC::Listener {
 public:
  // Worker exits after which the host gives up.
  static constexpr int kMaxExits = 5;

  // Starts the worker at once. Neither delegate is owned.
  UnZipFullProcessHost(FetraProcessDelegate* delegate,
                       TaskDelegate* task_delegate);
  UnZipFullProcessHost(const UnZipFullProcessHost&) = delete;
  UnZipFullProcessHost& operator=(const UnZipFullProcessHost&) = delete;
  ~UnZipFullProcessHost() override;

  // ChildProcessHostObserver:
  void ProcessReady(ChildProcessHost* host) override;
  void ProcessExited(ChildProcessHost* host,
                     WorkerTerminationStatus status,
                     int exit_code) override;

  // IPC::Listener:
  bool OnMessageReceived(const IPC::Message& message) override;

  // Whether the host gave up after the fifth loss of its worker; it then
  // stays idle until it goes.
  bool gave_up() const { return gave_up_; }

 private:
  void StartWorker();
  void OnOutputInfo(int code, const std::u16string& text);
  void OnFinishInfo(int code, const std::u16string& text);
  void OnProgressInfo(float progress);

  // The current worker's host; released when replaced or when this host
  // goes.
  ScopedChildProcessHost child_process_host_;
  FetraProcessDelegate* delegate_;  // not owned
  TaskDelegate* task_delegate_;     // not owned
  int exit_count_ = 0;
  bool gave_up_ = false;
  THREAD_CHECKER(thread_checker_);
};

#endif  // LAUNCHER_UNZIPFULL_PROCESS_HOST_H_
