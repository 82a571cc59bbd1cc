#ifndef BASE_RUN_LOOP_H_
#define BASE_RUN_LOOP_H_

#include <memory>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/single_thread_task_runner.h"

namespace base {

class MessageLoop;

// Runs the current thread's message loop until quit. Create it on the
// thread whose loop it runs.
class RunLoop {
 public:
  RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  // Runs until Quit()/QuitWhenIdle(). Returns at once when one of them was
  // already called.
  void Run();
  // Runs until no ready task remains.
  void RunUntilIdle();

  bool running() const { return running_; }

  // Return from Run() after the current task. May be called from any
  // thread (then it is posted to the loop's thread).
  void Quit();
  // Return from Run() once no ready task remains. Any thread.
  void QuitWhenIdle();

  // Closures for the two above; safe to run from any thread and after the
  // RunLoop is gone (they do nothing then).
  RepeatingClosure QuitClosure();
  RepeatingClosure QuitWhenIdleClosure();

  // The innermost running RunLoop of the current thread quits.
  static void QuitCurrentDeprecated();
  static void QuitCurrentWhenIdleDeprecated();
  static RepeatingClosure QuitCurrentWhenIdleClosureDeprecated();
  static bool IsRunningOnCurrentThread();

 private:
  friend class MessageLoop;

  bool BeforeRun();
  void AfterRun();

  MessageLoop* loop_;
  scoped_refptr<SingleThreadTaskRunner> origin_task_runner_;
  RunLoop* previous_run_loop_ = nullptr;
  bool run_called_ = false;
  bool running_ = false;
  bool quit_called_ = false;
  bool quit_when_idle_received_ = false;
  WeakPtrFactory<RunLoop> weak_factory_{this};
  // Made at construction so other threads only copy it.
  const WeakPtr<RunLoop> weak_self_;
};

}  // namespace base

#endif  // BASE_RUN_LOOP_H_
