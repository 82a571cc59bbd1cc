/*
 * Any thread appends a PendingTask under the lock with a rising sequence number, and the loop
 * thread swaps out the whole incoming queue. loop_scheduled_ stays set from a wake-up until a
 * reload finds the queue empty, so posts in between skip ScheduleWork. Once
 * WillDestroyCurrentMessageLoop clears pump_, posts fail.
 */
#include "base/message_loop/message_loop_task_runner.h"

#include <utility>

namespace base {
namespace internal {

namespace {
// Each thread draws a distinct token on its first call, starting at 1.
uint64_t CurrentThreadToken() {
  static std::atomic<uint64_t> next_token{1};
  thread_local uint64_t token = next_token.fetch_add(1);
  return token;
}
}  // namespace

MessageLoopTaskRunner::MessageLoopTaskRunner(MessagePump* pump)
    : pump_(pump), thread_token_(CurrentThreadToken()) {}

MessageLoopTaskRunner::~MessageLoopTaskRunner() = default;

bool MessageLoopTaskRunner::PostDelayedTask(const Location& from_here,
                                            OnceClosure task,
                                            TimeDelta delay) {
  if (!task)
    return false;
  PendingTask pending_task(
      from_here, std::move(task),
      delay.is_positive() ? TimeTicks::Now() + delay : TimeTicks());
  std::unique_lock<std::mutex> hold(lock_);
  if (!pump_) {
    hold.unlock();
    // |pending_task| is destroyed here, outside the lock, as its bound
    // values may post again.
    return false;
  }
  pending_task.sequence_num = next_sequence_num_++;
  incoming_queue_.push_back(std::move(pending_task));
  if (!loop_scheduled_) {
    loop_scheduled_ = true;
    // Under the lock so the pump cannot go away meanwhile.
    pump_->ScheduleWork();
  }
  return true;
}

bool MessageLoopTaskRunner::RunsTasksInCurrentSequence() const {
  return CurrentThreadToken() == thread_token_;
}

void MessageLoopTaskRunner::ReloadWorkQueue(
    std::deque<PendingTask>* work_queue) {
  std::lock_guard<std::mutex> hold(lock_);
  if (incoming_queue_.empty())
    loop_scheduled_ = false;
  else
    incoming_queue_.swap(*work_queue);
}

void MessageLoopTaskRunner::WillDestroyCurrentMessageLoop() {
  std::deque<PendingTask> dropped;
  {
    std::lock_guard<std::mutex> hold(lock_);
    pump_ = nullptr;
    dropped.swap(incoming_queue_);
  }
  // |dropped| dies here, outside the lock.
}

bool MessageLoopTaskRunner::HasPendingTasks() {
  std::lock_guard<std::mutex> hold(lock_);
  return !incoming_queue_.empty();
}

}  // namespace internal
}  // namespace base
