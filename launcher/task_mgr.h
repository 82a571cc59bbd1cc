#ifndef LAUNCHER_TASK_MGR_H_
#define LAUNCHER_TASK_MGR_H_

#include <memory>
#include <string>

#include "base/threading/thread_checker.h"
#include "launcher/task_codes.h"

class FetraDownloadTaskBase;
class FetraProcessDelegate;

// The one object through which the main window runs downloads: it picks the
// task that the install state calls for, starts and stops it, forwards the
// window's tick and hands out the task's cancel question. A ca_file in the
// settings that cannot be read starts nothing and is reported as a failure.
// Owned by the main window; UI thread only.
class TaskMgr {
 public:
  explicit TaskMgr(FetraProcessDelegate* delegate);
  TaskMgr(const TaskMgr&) = delete;
  TaskMgr& operator=(const TaskMgr&) = delete;
  ~TaskMgr();

  void Start();
  void Stop();
  void Tick();
  std::u16string GetCancelPrompt();
  int GetStage() const { return stage_; }

  FetraDownloadTaskBase* task() const { return task_.get(); }

 private:
  FetraProcessDelegate* delegate_;  // Not owned; the main window.
  int stage_ = DOWNLOAD_TYPE_NONE;
  std::unique_ptr<FetraDownloadTaskBase> task_;
  THREAD_CHECKER(thread_checker_);
};

#endif  // LAUNCHER_TASK_MGR_H_
