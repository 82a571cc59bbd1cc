#ifndef BASE_THREADING_THREAD_H_
#define BASE_THREADING_THREAD_H_

#include <pthread.h>
#include <stddef.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "base/memory/ref_counted.h"
#include "base/message_loop/message_loop.h"
#include "base/message_loop/timer_slack.h"
#include "base/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"

namespace base {

class RunLoop;

// A thread with its own message loop. Start() returns once the loop exists,
// so task_runner() can be used at once; Init() runs on the thread before
// the first task, CleanUp() after the loop has quit (the loop still exists
// then). Stop() lets the loop run out of ready tasks, then joins.
class Thread {
 public:
  struct Options {
    Options() = default;
    Options(MessageLoop::Type type, size_t size)
        : message_loop_type(type), stack_size(size) {}

    MessageLoop::Type message_loop_type = MessageLoop::TYPE_DEFAULT;
    size_t stack_size = 0;  // 0: the system default.
    TimerSlack timer_slack = TIMER_SLACK_NONE;
    bool joinable = true;
  };

  explicit Thread(const std::string& name);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Stops the thread. A subclass that overrides CleanUp() must call Stop()
  // in its own destructor.
  virtual ~Thread();

  bool Start();
  bool StartWithOptions(const Options& options);
  // Starts and waits until Init() has run.
  bool StartAndWaitForTesting();
  // Blocks until the thread has run Init(); false when it is not started.
  bool WaitUntilThreadStarted() const;

  // Quits the loop once idle and joins the thread. Tasks posted after the
  // loop is gone are refused. Does nothing when not running. Must not be
  // called from the thread itself.
  void Stop();
  // Asks the loop to quit when idle without waiting.
  void StopSoon();

  // The loop while the thread runs, else null.
  MessageLoop* message_loop() const { return message_loop_; }
  // The loop's runner while the thread runs, else null.
  scoped_refptr<SingleThreadTaskRunner> task_runner() const;

  const std::string& thread_name() const { return name_; }
  // The kernel id of the thread (waits until it is known).
  PlatformThreadId GetThreadId() const;
  bool IsRunning() const;

 protected:
  // On the thread, before the loop runs.
  virtual void Init() {}
  // Runs the loop; override to wrap it.
  virtual void Run(RunLoop* run_loop);
  // On the thread, after the loop has quit.
  virtual void CleanUp() {}

  static void SetThreadWasQuitProperly(bool flag);
  static bool GetThreadWasQuitProperly();

 private:
  static void* ThreadMain(void* arg);
  void ThreadFunc();

  const std::string name_;
  Options options_;
  pthread_t thread_{};
  bool started_ = false;  // Start() succeeded and Stop() has not joined.
  bool stopping_ = false;

  mutable std::mutex lock_;
  mutable std::condition_variable cv_;
  bool loop_ready_ = false;                 // Guarded by lock_.
  bool init_done_ = false;                  // Guarded by lock_.
  bool running_ = false;                    // Guarded by lock_.
  PlatformThreadId id_ = kInvalidThreadId;  // Guarded by lock_.

  MessageLoop* message_loop_ = nullptr;  // Owned by the thread.
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
};

}  // namespace base

#endif  // BASE_THREADING_THREAD_H_
