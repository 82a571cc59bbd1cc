// content::ChildProcess: the process object of a worker, one per process,
// created by the entry function on the main thread (see
// child_process_main.h, which runs the whole entry sequence).
//
// Its constructor starts the IO thread "Mirvex_ChildIOThread" (a hard check
// ends the process when it cannot start). Its destructor signals the
// shutdown event, calls the main thread's Shutdown hook, deletes the main
// thread, clears the registration and stops the IO thread.

#ifndef FETRA_SRC_CONTENT_CHILD_CHILD_PROCESS_H_
#define FETRA_SRC_CONTENT_CHILD_CHILD_PROCESS_H_

#include <memory>

#include "base/memory/ref_counted.h"
#include "base/single_thread_task_runner.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/thread.h"

namespace content {

class ChildThreadImpl;

class ChildProcess {
 public:
  ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  virtual ~ChildProcess();

  // The process object registered on the calling thread (the main thread),
  // or nullptr.
  static ChildProcess* current();

  // Takes ownership of |thread|. Set once.
  void set_main_thread(ChildThreadImpl* thread);
  ChildThreadImpl* main_thread() { return main_thread_.get(); }

  // The task runner of "Mirvex_ChildIOThread", which carries the pipe.
  base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner();

  // Manual-reset, signalled first when the process object is destroyed.
  base::WaitableEvent* GetShutDownEvent() { return &shutdown_event_; }

 private:
  base::WaitableEvent shutdown_event_;
  base::Thread io_thread_;
  std::unique_ptr<ChildThreadImpl> main_thread_;
};

}  // namespace content

#endif  // FETRA_SRC_CONTENT_CHILD_CHILD_PROCESS_H_
