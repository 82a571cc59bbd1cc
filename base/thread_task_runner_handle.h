#ifndef BASE_THREAD_TASK_RUNNER_HANDLE_H_
#define BASE_THREAD_TASK_RUNNER_HANDLE_H_

#include "base/memory/ref_counted.h"
#include "base/single_thread_task_runner.h"

namespace base {

// The task runner of the current thread's message loop. Set while a
// MessageLoop lives on the thread.
class ThreadTaskRunnerHandle {
 public:
  // The current thread's runner; null when the thread has no loop.
  static const scoped_refptr<SingleThreadTaskRunner>& Get();
  static bool IsSet();

  // Makes |task_runner| the current thread's runner for the lifetime of
  // this object.
  explicit ThreadTaskRunnerHandle(
      scoped_refptr<SingleThreadTaskRunner> task_runner);
  ThreadTaskRunnerHandle(const ThreadTaskRunnerHandle&) = delete;
  ThreadTaskRunnerHandle& operator=(const ThreadTaskRunnerHandle&) = delete;
  ~ThreadTaskRunnerHandle();

 private:
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  scoped_refptr<SingleThreadTaskRunner>* previous_ = nullptr;  // Not owned.
};

// On this kit every sequence is a thread.
class SequencedTaskRunnerHandle {
 public:
  static scoped_refptr<SequencedTaskRunner> Get() {
    return ThreadTaskRunnerHandle::Get();
  }
  static bool IsSet() { return ThreadTaskRunnerHandle::IsSet(); }
};

}  // namespace base

#endif  // BASE_THREAD_TASK_RUNNER_HANDLE_H_
