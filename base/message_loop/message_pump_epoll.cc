/*
 * Implements the IO pump over one epoll set that holds the watched descriptors and an eventfd that
 * ScheduleWork writes to. WatchFileDescriptor files each controller under its descriptor in
 * entries_, and UpdateEpoll registers the union of those controllers' modes, dropping the entry
 * when none are left. Run alternates delegate work with a zero-timeout WaitAndDispatch and blocks
 * in epoll_wait only when idle, with a timeout taken from the next delayed due time. Dispatch
 * calls watchers for ready descriptors and tolerates callbacks that stop or destroy controllers.
 * Controllers reach the pump through a weak pointer, so either may be destroyed first.
 */
#include "base/message_loop/message_pump_epoll.h"

#include <errno.h>
#include <stdint.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "base/logging.h"

namespace base {

// Tells a Dispatch in progress that this controller is gone, before it unregisters.
MessagePumpEpoll::FdWatchController::~FdWatchController() {
  if (was_destroyed_)
    *was_destroyed_ = true;
  StopWatchingFileDescriptor();
}

bool MessagePumpEpoll::FdWatchController::StopWatchingFileDescriptor() {
  if (fd_ < 0)
    return true;
  // Pump gone: only the controller's own fields are reset.
  if (MessagePumpEpoll* pump = pump_.get())
    return pump->StopWatching(this);
  fd_ = -1;
  watcher_ = nullptr;
  return true;
}

MessagePumpEpoll::MessagePumpEpoll() {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  PCHECK(epoll_fd_ >= 0) << "epoll_create1";
  wakeup_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  PCHECK(wakeup_fd_ >= 0) << "eventfd";
  // The eventfd is in the set from construction, so a write to it from any thread wakes
  // epoll_wait.
  struct epoll_event event = {};
  event.events = EPOLLIN;
  event.data.fd = wakeup_fd_;
  PCHECK(epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wakeup_fd_, &event) == 0);
}

MessagePumpEpoll::~MessagePumpEpoll() {
  // Controllers that still watch learn through their weak pointer that the
  // pump is gone.
  for (auto& [fd, entry] : entries_) {
    for (FdWatchController* controller : entry.controllers) {
      // Resets fd_ so that is_watching() turns false and the controller's later destructor returns
      // at once.
      controller->fd_ = -1;
      controller->watcher_ = nullptr;
    }
  }
  entries_.clear();
  close(wakeup_fd_);
  close(epoll_fd_);
}

bool MessagePumpEpoll::WatchFileDescriptor(int fd,
                                           bool persistent,
                                           int mode,
                                           FdWatchController* controller,
                                           FdWatcher* watcher) {
  // Rejects a negative fd, null arguments, and a mode with no known bit or with any unknown bit.
  if (fd < 0 || !controller || !watcher || (mode & WATCH_READ_WRITE) == 0 ||
      (mode & ~WATCH_READ_WRITE) != 0) {
    return false;
  }
  // A controller moving to another descriptor or another pump first leaves its old watch.
  if (controller->fd_ >= 0 &&
      (controller->fd_ != fd || controller->pump_.get() != this)) {
    controller->StopWatchingFileDescriptor();
  }
  FdEntry& entry = entries_[fd];
  if (controller->fd_ == fd) {
    // Watching the same descriptor again adds to what is watched.
    mode |= controller->mode_;
  } else {
    entry.controllers.push_back(controller);
  }
  controller->fd_ = fd;
  controller->mode_ = mode;
  controller->persistent_ = persistent;
  controller->watcher_ = watcher;
  // Lets the controller's destructor and StopWatchingFileDescriptor find out whether the pump
  // still exists.
  controller->pump_ = weak_factory_.GetWeakPtr();
  // When epoll refuses the descriptor, the controller is detached again, so a failed call leaves
  // no watch behind.
  if (!UpdateEpoll(fd, &entry)) {
    StopWatching(controller);
    return false;
  }
  return true;
}

// Clears the controller first, then removes it from its entry and recomputes the events; false
// when the descriptor had no entry.
bool MessagePumpEpoll::StopWatching(FdWatchController* controller) {
  int fd = controller->fd_;
  controller->fd_ = -1;
  controller->watcher_ = nullptr;
  controller->pump_.reset();
  auto it = entries_.find(fd);
  if (it == entries_.end())
    return false;
  auto& controllers = it->second.controllers;
  controllers.erase(
      std::remove(controllers.begin(), controllers.end(), controller),
      controllers.end());
  return UpdateEpoll(fd, &it->second);
}

bool MessagePumpEpoll::UpdateEpoll(int fd, FdEntry* entry) {
  // Example: one controller with WATCH_READ and another with WATCH_WRITE on the same fd yield
  // EPOLLIN | EPOLLOUT.
  uint32_t events = 0;
  for (FdWatchController* controller : entry->controllers) {
    if (controller->mode_ & WATCH_READ)
      events |= EPOLLIN;
    if (controller->mode_ & WATCH_WRITE)
      events |= EPOLLOUT;
  }
  // With no modes left, the descriptor leaves the epoll set and the map.
  if (events == 0) {
    if (entry->registered_events != 0)
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);  // May be closed.
    entries_.erase(fd);
    return true;
  }
  struct epoll_event event = {};
  event.events = events;
  event.data.fd = fd;
  // registered_events == 0 means the descriptor has not been added yet.
  int op = entry->registered_events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
  int rv = epoll_ctl(epoll_fd_, op, fd, &event);
  // A descriptor that was closed and reopened under the same number has
  // left the set (ENOENT); one that we did not know may still be in it.
  if (rv != 0 && op == EPOLL_CTL_MOD && errno == ENOENT)
    rv = epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
  else if (rv != 0 && op == EPOLL_CTL_ADD && errno == EEXIST)
    rv = epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &event);
  if (rv != 0) {
    PLOG(ERROR) << "epoll_ctl on fd " << fd;
    // Marks the entry as unregistered, so the next update tries ADD again.
    entry->registered_events = 0;
    return false;
  }
  entry->registered_events = events;
  return true;
}

void MessagePumpEpoll::Run(Delegate* delegate) {
  const bool saved_keep_running = keep_running_;
  keep_running_ = true;
  for (;;) {
    bool did_work = delegate->DoWork();
    if (!keep_running_)
      break;
    // A zero timeout polls the descriptors without blocking, so ready IO is handled between tasks.
    did_work |= WaitAndDispatch(0);
    if (!keep_running_)
      break;
    did_work |= delegate->DoDelayedWork(&delayed_work_time_);
    if (!keep_running_)
      break;
    if (did_work)
      continue;
    did_work = delegate->DoIdleWork();
    if (!keep_running_)
      break;
    if (did_work)
      continue;

    int timeout_ms = -1;
    if (!delayed_work_time_.is_null()) {
      TimeDelta delay = delayed_work_time_ - TimeTicks::Now();
      // Rounded up so the wait does not end just short of the due time and spin; for example 1.2
      // ms waits 2 ms, and a due time already past gives 0.
      int64_t ms = delay.is_positive() ? delay.InMillisecondsRoundedUp() : 0;
      // Clamped because epoll_wait takes an int timeout in milliseconds.
      timeout_ms = static_cast<int>(std::min<int64_t>(ms, INT_MAX));
    }
    WaitAndDispatch(timeout_ms);
  }
  keep_running_ = saved_keep_running;
}

bool MessagePumpEpoll::WaitAndDispatch(int timeout_ms) {
  struct epoll_event events[64];
  // At most 64 events per call; descriptors still ready are reported by a later call.
  int count = epoll_wait(epoll_fd_, events, 64, timeout_ms);
  if (count < 0) {
    if (errno != EINTR)
      PLOG(ERROR) << "epoll_wait";
    return false;
  }
  bool dispatched = false;
  for (int i = 0; i < count; ++i) {
    int fd = events[i].data.fd;
    if (fd == wakeup_fd_) {
      uint64_t value;
      // Drains the counter; the descriptor is nonblocking, so the loop ends once read fails.
      while (read(wakeup_fd_, &value, sizeof(value)) > 0) {
      }
      // The wake-up is consumed here, so the caller must look for work
      // before it blocks again.
      dispatched = true;
      continue;
    }
    Dispatch(fd, events[i].events);
    dispatched = true;
    if (!keep_running_)
      break;
  }
  return dispatched;
}

void MessagePumpEpoll::Dispatch(int fd, uint32_t events) {
  auto it = entries_.find(fd);
  if (it == entries_.end())
    return;
  // A hang-up or error wakes readers and writers alike; they learn of it
  // from their next read or write.
  const bool readable = events & (EPOLLIN | EPOLLPRI | EPOLLHUP | EPOLLERR);
  const bool writable = events & (EPOLLOUT | EPOLLHUP | EPOLLERR);
  // Copied, because callbacks may add or remove controllers and change the live vector.
  const std::vector<FdWatchController*> controllers = it->second.controllers;
  for (FdWatchController* controller : controllers) {
    // Earlier callbacks may have stopped or destroyed this controller.
    auto current = entries_.find(fd);
    if (current == entries_.end())
      return;
    const auto& live = current->second.controllers;
    if (std::find(live.begin(), live.end(), controller) == live.end())
      continue;
    const bool can_read = readable && (controller->mode_ & WATCH_READ);
    const bool can_write = writable && (controller->mode_ & WATCH_WRITE);
    if (!can_read && !can_write)
      continue;
    FdWatcher* watcher = controller->watcher_;
    // One-shot watches are removed before the callback runs, so the callback may start a new
    // watch.
    if (!controller->persistent_)
      StopWatching(controller);
    bool destroyed = false;
    // Points at a stack flag that the controller's destructor sets if a callback destroys the
    // controller.
    controller->was_destroyed_ = &destroyed;
    if (can_write)
      watcher->OnFileCanWriteWithoutBlocking(fd);
    if (!destroyed && can_read) {
      // The write callback may have stopped the read watch; a one-shot
      // watch that fired for both still reports both.
      if (controller->persistent_ ? controller->fd_ == fd : true)
        watcher->OnFileCanReadWithoutBlocking(fd);
    }
    // Cleared only while the controller is alive, since a destroyed one must not be touched.
    if (!destroyed)
      controller->was_destroyed_ = nullptr;
  }
}

void MessagePumpEpoll::Quit() {
  keep_running_ = false;
}

void MessagePumpEpoll::ScheduleWork() {
  uint64_t one = 1;
  // Adds 1 to the eventfd counter, which makes the descriptor readable and wakes epoll_wait.
  ssize_t rv = write(wakeup_fd_, &one, sizeof(one));
  (void)rv;  // A full counter still wakes the pump.
}

void MessagePumpEpoll::ScheduleDelayedWork(const TimeTicks& delayed_work_time) {
  // Picked up when Run next computes its timeout; called only on the loop thread, so no wake-up is
  // sent.
  delayed_work_time_ = delayed_work_time;
}

}  // namespace base
