#include "base/message_loop/message_pump_glib.h"

#include <glib.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "base/logging.h"

namespace base {

namespace {

// The GLib priority of our work source: just below the default, so that
// window-system input goes first.
constexpr int kPriorityWork = 1;

// -1 for no delayed work, 0 when it is due, else milliseconds (rounded up).
int GetTimeIntervalMilliseconds(const TimeTicks& from) {
  if (from.is_null())
    return -1;
  TimeDelta delay = from - TimeTicks::Now();
  if (!delay.is_positive())
    return 0;
  return static_cast<int>(
      std::min<int64_t>(delay.InMillisecondsRoundedUp(), INT_MAX));
}

struct WorkSource {
  GSource source;
  MessagePumpGlib* pump;
};

gboolean WorkSourcePrepare(GSource* source, gint* timeout_ms) {
  *timeout_ms = reinterpret_cast<WorkSource*>(source)->pump->HandlePrepare();
  // We always return FALSE, so that our timeout is honored. If we were to
  // return TRUE, the timeout would be considered to be 0 and the poll would
  // never block.
  return FALSE;
}

gboolean WorkSourceCheck(GSource* source) {
  return reinterpret_cast<WorkSource*>(source)->pump->HandleCheck();
}

gboolean WorkSourceDispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<WorkSource*>(source)->pump->HandleDispatch();
  // Always keep the source.
  return TRUE;
}

GSourceFuncs g_work_source_funcs = {
    WorkSourcePrepare, WorkSourceCheck, WorkSourceDispatch,
    nullptr,           nullptr,         nullptr};

}  // namespace

struct MessagePumpGlib::RunState {
  Delegate* delegate = nullptr;
  bool should_quit = false;
  int run_depth = 0;
  // Set when the wake-up fd fired or DoWork found more to do.
  bool has_work = false;
};

MessagePumpGlib::MessagePumpGlib()
    : context_(g_main_context_default()), wakeup_gpollfd_(new GPollFD) {
  wakeup_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  PCHECK(wakeup_fd_ >= 0) << "eventfd";
  wakeup_gpollfd_->fd = wakeup_fd_;
  wakeup_gpollfd_->events = G_IO_IN;
  wakeup_gpollfd_->revents = 0;

  work_source_ = g_source_new(&g_work_source_funcs, sizeof(WorkSource));
  reinterpret_cast<WorkSource*>(work_source_)->pump = this;
  g_source_add_poll(work_source_, wakeup_gpollfd_.get());
  g_source_set_priority(work_source_, kPriorityWork);
  // Our tasks also run inside nested GLib loops (modal dialogs) started
  // outside a task.
  g_source_set_can_recurse(work_source_, TRUE);
  g_source_attach(work_source_, context_);
}

MessagePumpGlib::~MessagePumpGlib() {
  g_source_destroy(work_source_);
  g_source_unref(work_source_);
  close(wakeup_fd_);
}

int MessagePumpGlib::HandlePrepare() {
  // Work is known to be waiting: do not let the poll block.
  if (state_ && state_->has_work)
    return 0;
  return GetTimeIntervalMilliseconds(delayed_work_time_);
}

bool MessagePumpGlib::HandleCheck() {
  if (!state_)  // Not inside Run(): our work waits for it.
    return false;
  if (wakeup_gpollfd_->revents & G_IO_IN) {
    uint64_t value;
    while (read(wakeup_fd_, &value, sizeof(value)) > 0) {
    }
    state_->has_work = true;
  }
  if (state_->has_work)
    return true;
  return GetTimeIntervalMilliseconds(delayed_work_time_) == 0;
}

void MessagePumpGlib::HandleDispatch() {
  state_->has_work = false;
  if (state_->delegate->DoWork()) {
    // More may be waiting; the next prepare will not block.
    state_->has_work = true;
  }
  if (state_->should_quit)
    return;
  state_->delegate->DoDelayedWork(&delayed_work_time_);
}

void MessagePumpGlib::Run(Delegate* delegate) {
  RunState state;
  state.delegate = delegate;
  state.run_depth = state_ ? state_->run_depth + 1 : 1;
  RunState* previous_state = state_;
  state_ = &state;

  // Iterate the context once without blocking, then do our work, and block
  // in the context only when neither found anything to do.
  bool more_work_is_plausible = true;
  for (;;) {
    bool block = !more_work_is_plausible;
    more_work_is_plausible = g_main_context_iteration(context_, block);
    if (state_->should_quit)
      break;
    more_work_is_plausible |= state_->delegate->DoWork();
    if (state_->should_quit)
      break;
    more_work_is_plausible |=
        state_->delegate->DoDelayedWork(&delayed_work_time_);
    if (state_->should_quit)
      break;
    if (more_work_is_plausible)
      continue;
    more_work_is_plausible = state_->delegate->DoIdleWork();
    if (state_->should_quit)
      break;
  }
  state_ = previous_state;
}

void MessagePumpGlib::Quit() {
  if (state_)
    state_->should_quit = true;
}

void MessagePumpGlib::ScheduleWork() {
  // Safe from any thread: the eventfd is polled by our source, which wakes
  // the context.
  uint64_t one = 1;
  ssize_t rv = write(wakeup_fd_, &one, sizeof(one));
  (void)rv;
  g_main_context_wakeup(context_);
}

void MessagePumpGlib::ScheduleDelayedWork(const TimeTicks& delayed_work_time) {
  delayed_work_time_ = delayed_work_time;
  // Wake the context so its poll timeout is computed again.
  ScheduleWork();
}

}  // namespace base
