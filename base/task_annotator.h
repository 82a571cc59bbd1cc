#ifndef BASE_TASK_ANNOTATOR_H_
#define BASE_TASK_ANNOTATOR_H_

#include <stddef.h>

#include "base/location.h"

namespace base {

struct PendingTask;

// Runs posted tasks and remembers, per thread, where the running one was
// posted from. CHECK failures name that place, and the launcher puts it
// into crash reports, so a failure inside a task points at its poster.
class TaskAnnotator {
 public:
  TaskAnnotator() = delete;

  // Runs `pending_task`'s closure (which it consumes) as the thread's
  // running task; the previous one (an outer task of a nested loop) is the
  // running task again afterwards.
  static void RunTask(PendingTask* pending_task);

  // Where the task that runs on this thread was posted from; null when no
  // posted task runs.
  static const Location* CurrentTaskPostedFrom();

  // Writes "Function@file.cc:123" of the running task, or "" when none,
  // into `buffer` (always terminated, cut to fit) and returns its length.
  // Async-signal-safe: for crash handlers.
  static size_t FormatCurrentTaskPostedFrom(char* buffer, size_t size);
};

}  // namespace base

#endif  // BASE_TASK_ANNOTATOR_H_
