#ifndef BASE_TASK_RUNNER_UTIL_H_
#define BASE_TASK_RUNNER_UTIL_H_

#include <memory>
#include <utility>

#include "base/callback.h"
#include "base/task_runner.h"

namespace base {

// Runs |task| on |task_runner| and hands its result to |reply| on the
// calling thread.
template <typename TaskCallable, typename ReplyCallable>
bool PostTaskAndReplyWithResult(TaskRunner* task_runner,
                                const Location& from_here,
                                TaskCallable task,
                                ReplyCallable reply) {
  using R = std::decay_t<decltype(task())>;
  auto result = std::make_shared<R>();
  return task_runner->PostTaskAndReply(
      from_here, [task, result]() mutable { *result = task(); },
      [reply, result]() mutable { reply(std::move(*result)); });
}

}  // namespace base

#endif  // BASE_TASK_RUNNER_UTIL_H_
