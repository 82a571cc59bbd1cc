#ifndef BASE_MESSAGE_LOOP_MESSAGE_LOOP_H_
#define BASE_MESSAGE_LOOP_MESSAGE_LOOP_H_

#include <stdint.h>

#include <deque>
#include <memory>
#include <queue>
#include <vector>

#include "base/callback.h"
#include "base/location.h"
#include "base/memory/ref_counted.h"
#include "base/message_loop/message_pump.h"
#include "base/message_loop/message_pump_epoll.h"
#include "base/message_loop/timer_slack.h"
#include "base/pending_task.h"
#include "base/single_thread_task_runner.h"
#include "base/time/time.h"

namespace base {

class RunLoop;
class ThreadTaskRunnerHandle;

namespace internal {
class MessageLoopTaskRunner;
}

// One per thread: runs posted tasks in posting order (delayed ones by due
// time, ties in posting order) on top of a pump that matches its type.
class MessageLoop : public MessagePump::Delegate {
 public:
  enum Type {
    TYPE_DEFAULT,  // Tasks only.
    TYPE_UI,       // The GLib main context of the process.
    TYPE_IO,       // epoll: file-descriptor watchers.
  };

  // Told on the loop's thread right before the loop goes away.
  class DestructionObserver {
   public:
    virtual void WillDestroyCurrentMessageLoop() = 0;

   protected:
    virtual ~DestructionObserver() = default;
  };

  // Told around every task the loop runs.
  class TaskObserver {
   public:
    virtual void WillProcessTask(const PendingTask& pending_task) = 0;
    virtual void DidProcessTask(const PendingTask& pending_task) = 0;

   protected:
    virtual ~TaskObserver() = default;
  };

  explicit MessageLoop(Type type = TYPE_DEFAULT);
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;
  ~MessageLoop() override;

  // The loop of the calling thread, or null.
  static MessageLoop* current();

  Type type() const { return type_; }
  bool IsType(Type type) const { return type_ == type; }

  // The runner that posts to this loop. Stays valid (and refuses tasks)
  // after the loop is gone.
  const scoped_refptr<SingleThreadTaskRunner>& task_runner() const;

  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);
  void AddTaskObserver(TaskObserver* observer);
  void RemoveTaskObserver(TaskObserver* observer);

  // Shortcuts for task_runner()->PostTask(...).
  bool PostTask(const Location& from_here, OnceClosure task);
  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay);

  // Runs a RunLoop on this loop until it is quit.
  void Run();
  // Runs until no ready task remains.
  void RunUntilIdle();
  // Makes the innermost running RunLoop return once no ready task remains
  // (delayed tasks that are not yet due do not keep it running).
  void QuitWhenIdle();
  // Makes the innermost running RunLoop return after the current task.
  void QuitNow();
  // A closure that calls QuitWhenIdle on the current thread's loop.
  static RepeatingClosure QuitWhenIdleClosure();

  bool is_running() const;
  bool IsIdleForTesting();

  // Kept for the code that sets it; timers are not coarsened here.
  void SetTimerSlack(TimerSlack timer_slack) { timer_slack_ = timer_slack; }
  TimerSlack timer_slack() const { return timer_slack_; }

  // While a task runs, a nested native loop runs no other tasks of ours
  // unless this is allowed for its duration. The UI loop allows it for
  // every task: its modal loops (message boxes, modal dialogs, the folder
  // picker) keep running posted tasks.
  void SetNestableTasksAllowed(bool allowed);
  bool NestableTasksAllowed() const { return nestable_tasks_allowed_; }

  // Allows tasks to run in nested loops for the scope.
  class ScopedNestableTaskAllower {
   public:
    explicit ScopedNestableTaskAllower(MessageLoop* loop)
        : loop_(loop), old_state_(loop->NestableTasksAllowed()) {
      loop_->SetNestableTasksAllowed(true);
    }
    ScopedNestableTaskAllower(const ScopedNestableTaskAllower&) = delete;
    ScopedNestableTaskAllower& operator=(const ScopedNestableTaskAllower&) =
        delete;
    ~ScopedNestableTaskAllower() { loop_->SetNestableTasksAllowed(old_state_); }

   private:
    MessageLoop* loop_;
    bool old_state_;
  };

  // MessagePump::Delegate:
  bool DoWork() override;
  bool DoDelayedWork(TimeTicks* next_delayed_work_time) override;
  bool DoIdleWork() override;

 protected:
  MessagePump* pump() const { return pump_.get(); }

 private:
  friend class RunLoop;
  friend class internal::MessageLoopTaskRunner;

  void RunTask(PendingTask* pending_task);
  void ReloadWorkQueue();
  bool DeletePendingTasks();

  const Type type_;
  std::unique_ptr<MessagePump> pump_;
  std::shared_ptr<internal::MessageLoopTaskRunner> internal_runner_;
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  std::unique_ptr<ThreadTaskRunnerHandle> thread_task_runner_handle_;

  std::deque<PendingTask> work_queue_;
  std::priority_queue<PendingTask,
                      std::vector<PendingTask>,
                      std::greater<PendingTask>>
      delayed_work_queue_;

  std::vector<DestructionObserver*> destruction_observers_;
  std::vector<TaskObserver*> task_observers_;
  RunLoop* run_loop_ = nullptr;  // Innermost running RunLoop.
  TimerSlack timer_slack_ = TIMER_SLACK_NONE;
  bool nestable_tasks_allowed_ = true;
};

inline bool operator>(const PendingTask& a, const PendingTask& b) {
  return b < a;
}

// The UI loop: pumps the default GLib main context.
class MessageLoopForUI : public MessageLoop {
 public:
  MessageLoopForUI() : MessageLoop(TYPE_UI) {}
  // The current thread's loop when it is a UI loop, else null.
  static MessageLoopForUI* current();
  static bool IsCurrent();
};

// The IO loop: epoll over file descriptors.
class MessageLoopForIO : public MessageLoop {
 public:
  using FdWatcher = MessagePumpEpoll::FdWatcher;
  using Watcher = MessagePumpEpoll::FdWatcher;
  using FdWatchController = MessagePumpEpoll::FdWatchController;
  using FileDescriptorWatcher = MessagePumpEpoll::FdWatchController;
  using Mode = MessagePumpEpoll::Mode;
  static constexpr Mode WATCH_READ = MessagePumpEpoll::WATCH_READ;
  static constexpr Mode WATCH_WRITE = MessagePumpEpoll::WATCH_WRITE;
  static constexpr Mode WATCH_READ_WRITE = MessagePumpEpoll::WATCH_READ_WRITE;

  MessageLoopForIO() : MessageLoop(TYPE_IO) {}
  // The current thread's loop when it is an IO loop, else null.
  static MessageLoopForIO* current();
  static bool IsCurrent();

  // See MessagePumpEpoll::WatchFileDescriptor. Loop thread only.
  bool WatchFileDescriptor(int fd,
                           bool persistent,
                           int mode,
                           FdWatchController* controller,
                           FdWatcher* watcher);
};

// The IO pump's types under their usual short names.
using MessagePumpForIO = MessagePumpEpoll;
using FdWatcher = MessagePumpEpoll::FdWatcher;
using FdWatchController = MessagePumpEpoll::FdWatchController;

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_LOOP_H_
