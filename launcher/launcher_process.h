// The launcher's long-lived helper threads: "IOThread" carries every worker
// pipe, "ProcessLauncherThread" creates worker processes and ends orphaned
// ones. One LauncherProcess exists per run; start-up creates it on the UI
// thread once the UI message loop exists and destroys it after that loop.

#ifndef LAUNCHER_LAUNCHER_PROCESS_H_
#define LAUNCHER_LAUNCHER_PROCESS_H_

#include <memory>

#include "base/memory/ref_counted.h"
#include "base/single_thread_task_runner.h"
#include "base/threading/thread.h"

// The thread that does all pipe IO. On systems with COM it runs its loop
// inside a single-threaded apartment; this platform has none, so it is the
// kit's thread as it is.
class ChildIOThread : public base::Thread {
 public:
  ChildIOThread();
  ~ChildIOThread() override;
};

class LauncherProcess {
 public:
  // Starts both threads; a thread that does not start ends the launcher.
  LauncherProcess();
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;
  virtual ~LauncherProcess();

  // The instance; null on every thread but the one that created it.
  static LauncherProcess* current();

  base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner() const;
  base::scoped_refptr<base::SingleThreadTaskRunner> launcher_task_runner()
      const;

 private:
  std::unique_ptr<ChildIOThread> io_thread_;
  std::unique_ptr<base::Thread> process_launcher_thread_;
};

#endif  // LAUNCHER_LAUNCHER_PROCESS_H_
