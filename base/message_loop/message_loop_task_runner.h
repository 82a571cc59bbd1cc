#ifndef BASE_MESSAGE_LOOP_MESSAGE_LOOP_TASK_RUNNER_H_
#define BASE_MESSAGE_LOOP_MESSAGE_LOOP_TASK_RUNNER_H_

#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "base/message_loop/message_pump.h"
#include "base/pending_task.h"
#include "base/single_thread_task_runner.h"

namespace base {
namespace internal {

// The thread-safe entrance of a message loop: collects posted tasks until
// the loop takes them. Outlives the loop when others hold it; posting then
// fails and the task is dropped.
class MessageLoopTaskRunner : public SingleThreadTaskRunner {
 public:
  explicit MessageLoopTaskRunner(MessagePump* pump);
  ~MessageLoopTaskRunner() override;

  // SingleThreadTaskRunner:
  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

  // Loop side. Moves the posted tasks into |work_queue| (which must be
  // empty).
  void ReloadWorkQueue(std::deque<PendingTask>* work_queue);
  // Refuses further tasks and drops the queued ones.
  void WillDestroyCurrentMessageLoop();
  bool HasPendingTasks();

 private:
  std::mutex lock_;
  MessagePump* pump_;  // Guarded by lock_; null once the loop is gone.
  std::deque<PendingTask> incoming_queue_;  // Guarded by lock_.
  uint64_t next_sequence_num_ = 0;          // Guarded by lock_.
  // True from the wake-up until the loop finds the queue empty.
  bool loop_scheduled_ = false;  // Guarded by lock_.
  // Identifies the loop's thread; unlike kernel thread ids it is never
  // reused by a later thread.
  const uint64_t thread_token_;
};

}  // namespace internal
}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_LOOP_TASK_RUNNER_H_
