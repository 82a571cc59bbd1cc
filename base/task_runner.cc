#include "base/task_runner.h"

#include <memory>
#include <utility>

#include "base/thread_task_runner_handle.h"

namespace base {

bool TaskRunner::PostTask(const Location& from_here, OnceClosure task) {
  return PostDelayedTask(from_here, std::move(task), TimeDelta());
}

bool TaskRunner::PostTaskAndReply(const Location& from_here,
                                  OnceClosure task,
                                  OnceClosure reply) {
  scoped_refptr<SingleThreadTaskRunner> reply_runner =
      ThreadTaskRunnerHandle::Get();
  if (!task || !reply_runner)
    return false;
  // The reply travels in a shared_ptr so it is destroyed on whichever
  // thread drops the last copy.
  auto reply_holder = std::make_shared<OnceClosure>(std::move(reply));
  return PostTask(from_here, [from_here, task = std::move(task), reply_runner,
                              reply_holder]() mutable {
    task();
    reply_runner->PostTask(from_here, [reply_holder] {
      if (*reply_holder)
        (*reply_holder)();
    });
  });
}

}  // namespace base
