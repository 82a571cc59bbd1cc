#include "base/message_loop/message_loop.h"

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "base/message_loop/message_loop_task_runner.h"
#include "base/message_loop/message_pump_default.h"
#include "base/message_loop/message_pump_epoll.h"
#include "base/message_loop/message_pump_glib.h"
#include "base/run_loop.h"
#include "base/thread_task_runner_handle.h"

namespace base {

namespace {

thread_local MessageLoop* g_current_loop = nullptr;

std::unique_ptr<MessagePump> CreatePump(MessageLoop::Type type) {
  switch (type) {
    case MessageLoop::TYPE_UI:
      return std::make_unique<MessagePumpGlib>();
    case MessageLoop::TYPE_IO:
      return std::make_unique<MessagePumpEpoll>();
    case MessageLoop::TYPE_DEFAULT:
      break;
  }
  return std::make_unique<MessagePumpDefault>();
}

}  // namespace

MessageLoop::MessageLoop(Type type) : type_(type) {
  CHECK(!g_current_loop) << "Only one MessageLoop per thread";
  pump_ = CreatePump(type);
  internal_runner_ =
      std::make_shared<internal::MessageLoopTaskRunner>(pump_.get());
  task_runner_ = internal_runner_;
  g_current_loop = this;
  thread_task_runner_handle_ =
      std::make_unique<ThreadTaskRunnerHandle>(task_runner_);
}

MessageLoop::~MessageLoop() {
  CHECK_EQ(this, g_current_loop);
  CHECK(!run_loop_) << "MessageLoop destroyed while running";

  // Destroying a task may post more; give that a bounded number of rounds.
  for (int i = 0; i < 100; ++i) {
    DeletePendingTasks();
    ReloadWorkQueue();
    if (!DeletePendingTasks())
      break;
  }

  // Observers may still post; those tasks are dropped below.
  std::vector<DestructionObserver*> observers = destruction_observers_;
  for (DestructionObserver* observer : observers) {
    if (std::find(destruction_observers_.begin(), destruction_observers_.end(),
                  observer) != destruction_observers_.end()) {
      observer->WillDestroyCurrentMessageLoop();
    }
  }

  thread_task_runner_handle_.reset();
  internal_runner_->WillDestroyCurrentMessageLoop();
  DeletePendingTasks();
  pump_.reset();
  g_current_loop = nullptr;
}

// static
MessageLoop* MessageLoop::current() {
  return g_current_loop;
}

const scoped_refptr<SingleThreadTaskRunner>& MessageLoop::task_runner() const {
  return task_runner_;
}

void MessageLoop::AddDestructionObserver(DestructionObserver* observer) {
  if (std::find(destruction_observers_.begin(), destruction_observers_.end(),
                observer) == destruction_observers_.end()) {
    destruction_observers_.push_back(observer);
  }
}

void MessageLoop::RemoveDestructionObserver(DestructionObserver* observer) {
  destruction_observers_.erase(
      std::remove(destruction_observers_.begin(), destruction_observers_.end(),
                  observer),
      destruction_observers_.end());
}

void MessageLoop::AddTaskObserver(TaskObserver* observer) {
  task_observers_.push_back(observer);
}

void MessageLoop::RemoveTaskObserver(TaskObserver* observer) {
  task_observers_.erase(
      std::remove(task_observers_.begin(), task_observers_.end(), observer),
      task_observers_.end());
}

bool MessageLoop::PostTask(const Location& from_here, OnceClosure task) {
  return task_runner_->PostTask(from_here, std::move(task));
}

bool MessageLoop::PostDelayedTask(const Location& from_here,
                                  OnceClosure task,
                                  TimeDelta delay) {
  return task_runner_->PostDelayedTask(from_here, std::move(task), delay);
}

void MessageLoop::Run() {
  RunLoop run_loop;
  run_loop.Run();
}

void MessageLoop::RunUntilIdle() {
  RunLoop run_loop;
  run_loop.RunUntilIdle();
}

void MessageLoop::QuitWhenIdle() {
  if (run_loop_)
    run_loop_->QuitWhenIdle();
  else
    LOG(WARNING) << "QuitWhenIdle called on a loop that is not running";
}

void MessageLoop::QuitNow() {
  if (run_loop_)
    run_loop_->Quit();
  else
    LOG(WARNING) << "QuitNow called on a loop that is not running";
}

// static
RepeatingClosure MessageLoop::QuitWhenIdleClosure() {
  return [] { RunLoop::QuitCurrentWhenIdleDeprecated(); };
}

void MessageLoop::SetNestableTasksAllowed(bool allowed) {
  if (allowed && !nestable_tasks_allowed_) {
    // Kick the pump in case a native nested loop (a modal dialog) is about
    // to run: it only learns of work through the pump's wake-up.
    pump_->ScheduleWork();
  }
  nestable_tasks_allowed_ = allowed;
}

bool MessageLoop::is_running() const {
  return run_loop_ != nullptr;
}

bool MessageLoop::IsIdleForTesting() {
  ReloadWorkQueue();
  if (!work_queue_.empty())
    return false;
  return delayed_work_queue_.empty() ||
         delayed_work_queue_.top().delayed_run_time > TimeTicks::Now();
}

void MessageLoop::ReloadWorkQueue() {
  // Reload until there is an immediate task or the incoming queue was found
  // empty: only an empty reload clears the runner's "scheduled" flag, and a
  // pump that sleeps while that flag is set misses the next cross-thread
  // post.
  while (work_queue_.empty()) {
    std::deque<PendingTask> incoming;
    internal_runner_->ReloadWorkQueue(&incoming);
    if (incoming.empty())
      return;
    // Delayed tasks go to the delayed queue at once, so that a task that is
    // due earlier never waits behind one posted before it with a later due
    // time.
    for (PendingTask& pending_task : incoming) {
      if (pending_task.delayed_run_time.is_null())
        work_queue_.push_back(std::move(pending_task));
      else
        delayed_work_queue_.push(std::move(pending_task));
    }
  }
}

bool MessageLoop::DeletePendingTasks() {
  bool did_work = !work_queue_.empty() || !delayed_work_queue_.empty();
  // Move the tasks out first: their destructors may touch this loop.
  std::deque<PendingTask> work_queue;
  work_queue.swap(work_queue_);
  decltype(delayed_work_queue_) delayed_work_queue;
  delayed_work_queue.swap(delayed_work_queue_);
  return did_work;
}

void MessageLoop::RunTask(PendingTask* pending_task) {
  // A nested loop inside a task runs no other tasks unless it is a RunLoop
  // of ours, except on the UI loop: there every modal loop (a message box,
  // a modal dialog, the folder picker) keeps running posted tasks, immediate
  // and delayed, as it keeps dispatching window messages, so that worker
  // replies are not held while the user answers.
  const bool saved_nestable = nestable_tasks_allowed_;
  if (type_ != TYPE_UI) {
    nestable_tasks_allowed_ = false;
  } else {
    // A modal loop that the task may start learns of work only through
    // the pump's wake-up, and posts that arrive while the queue is known to
    // be non-empty send none: wake it once now.
    pump_->ScheduleWork();
  }
  for (TaskObserver* observer : task_observers_)
    observer->WillProcessTask(*pending_task);
  {
    OnceClosure task = std::move(pending_task->task);
    task();
  }
  for (TaskObserver* observer : task_observers_)
    observer->DidProcessTask(*pending_task);
  nestable_tasks_allowed_ = saved_nestable;
}

bool MessageLoop::DoWork() {
  if (!nestable_tasks_allowed_)
    return false;
  ReloadWorkQueue();
  if (work_queue_.empty())
    return false;
  PendingTask pending_task = std::move(work_queue_.front());
  work_queue_.pop_front();
  RunTask(&pending_task);
  return true;
}

bool MessageLoop::DoDelayedWork(TimeTicks* next_delayed_work_time) {
  if (!nestable_tasks_allowed_ || delayed_work_queue_.empty()) {
    *next_delayed_work_time = TimeTicks();
    return false;
  }
  TimeTicks next_run_time = delayed_work_queue_.top().delayed_run_time;
  if (next_run_time > TimeTicks::Now()) {
    *next_delayed_work_time = next_run_time;
    return false;
  }
  PendingTask pending_task =
      std::move(const_cast<PendingTask&>(delayed_work_queue_.top()));
  delayed_work_queue_.pop();
  *next_delayed_work_time = delayed_work_queue_.empty()
                                ? TimeTicks()
                                : delayed_work_queue_.top().delayed_run_time;
  RunTask(&pending_task);
  return true;
}

bool MessageLoop::DoIdleWork() {
  if (run_loop_ && run_loop_->quit_when_idle_received_)
    pump_->Quit();
  return false;
}

// static
MessageLoopForUI* MessageLoopForUI::current() {
  MessageLoop* loop = MessageLoop::current();
  return loop && loop->type() == TYPE_UI ? static_cast<MessageLoopForUI*>(loop)
                                         : nullptr;
}

// static
bool MessageLoopForUI::IsCurrent() {
  return current() != nullptr;
}

// static
MessageLoopForIO* MessageLoopForIO::current() {
  MessageLoop* loop = MessageLoop::current();
  return loop && loop->type() == TYPE_IO ? static_cast<MessageLoopForIO*>(loop)
                                         : nullptr;
}

// static
bool MessageLoopForIO::IsCurrent() {
  return current() != nullptr;
}

bool MessageLoopForIO::WatchFileDescriptor(int fd,
                                           bool persistent,
                                           int mode,
                                           FdWatchController* controller,
                                           FdWatcher* watcher) {
  return static_cast<MessagePumpEpoll*>(pump())->WatchFileDescriptor(
      fd, persistent, mode, controller, watcher);
}

}  // namespace base
