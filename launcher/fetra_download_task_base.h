#ifndef LAUNCHER_FETRA_DOWNLOAD_TASK_BASE_H_
#define LAUNCHER_FETRA_DOWNLOAD_TASK_BASE_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/threading/thread_checker.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_listener.h"
#include "launcher/task_codes.h"

class ChildProcessHost;
class FetraProcessDelegate;
class FetraProcessHost;

// Common base of the two download tasks. It is the listener for the download
// worker's replies under the task's routing id, launches and stops the
// worker through a FetraProcessHost, restarts a lost worker four times and
// gives up at the fifth loss, and turns the worker's failure codes into
// usage events. UI thread only.
class FetraDownloadTaskBase : public IPC::Listener {
 public:
  // Losses of the download worker after which the task gives up.
  static constexpr int kMaxExits = 5;

  FetraDownloadTaskBase(FetraProcessDelegate* delegate, int kind);
  FetraDownloadTaskBase(const FetraDownloadTaskBase&) = delete;
  FetraDownloadTaskBase& operator=(const FetraDownloadTaskBase&) = delete;
  ~FetraDownloadTaskBase() override;

  // IPC::Listener:
  bool OnMessageReceived(const IPC::Message& message) override;
  void OnChannelConnected(int32_t peer_pid) override {}
  void OnChannelError() override {}
  void OnBadMessageReceived(const IPC::Message& message) override {}

  virtual void Start() {}
  virtual void Stop() {}
  virtual void OnFetrDownloadProgressInfo(const FetraProgressInfo& info) {}
  virtual void OnFetrDownloadFinishInfo(int code, const std::u16string& text);
  virtual void OnFetrDownloadOutputInfo(int code, const std::u16string& text);
  virtual void Tick() {}
  virtual void OnFetraProcessExit(int exit_code);
  virtual std::u16string GetCancelPrompt();

  int kind() const { return kind_; }
  bool running() const { return running_; }
  const DownloadStats& stats() const { return stats_; }
  int routing_id() const { return routing_id_; }

 protected:
  // The ChildProcessHost of the current worker host, or null.
  ChildProcessHost* GetChildProcessHost();
  // Kills leftover download workers and starts a new one.
  void LaunchFetraProcess();
  void StopFetraProcess();
  // Takes a routing id from the new worker host, registers this task under
  // it and sends the start-download message with `params` (its routing id
  // is filled in here).
  void RegisterAndStartDownload(FetraDownloadParams params);
  // Sends the stop message when a worker host exists.
  void SendStopDownload();
  void ResetStartTime();
  float GetElapsedSeconds() const;
  // Shows a progress reply with the given download texts (printf formats
  // taking percent, speed and minutes or seconds); the local-check texts
  // are shared.
  void ShowProgress(const FetraProgressInfo& info,
                    const char* minutes_format,
                    const char* seconds_format,
                    const char* plain_format);
  // The finish-reply texts shared by both tasks, for codes other than 0.
  void ShowFinishFailure(int code, const std::u16string& text);
  // The output-reply handling shared by both tasks.
  void HandleOutputInfo(int code, const std::u16string& text);

  FetraProcessDelegate* delegate() const { return delegate_; }
  bool local_check() const { return local_check_; }
  void set_local_check(bool value) { local_check_ = value; }
  void set_running(bool value) { running_ = value; }
  DownloadStats& mutable_stats() { return stats_; }
  // Percentages already sent as usage events in the current phase; returns
  // true when `percent` is new (and records it).
  bool TakeNewPercent(int percent);

  // The task and its subclasses live on the UI thread.
  THREAD_CHECKER(thread_checker_);

 private:
  int routing_id_ = -1;
  FetraProcessDelegate* delegate_;  // Not owned; outlives the task.
  std::unique_ptr<FetraProcessHost> process_host_;
  bool running_ = false;
  bool local_check_ = false;
  DownloadStats stats_;
  const int kind_;
  int exit_count_ = 0;
  int64_t start_time_ = 0;
  std::set<int> reported_percents_;
  base::WeakPtrFactory<FetraDownloadTaskBase> weak_factory_{this};
};

#endif  // LAUNCHER_FETRA_DOWNLOAD_TASK_BASE_H_
