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
  // When the task runner is gone the task is dropped, and the reply with it
  // on the posting thread; otherwise the reply goes back to this thread.
  return PostTask(from_here, [from_here, task = std::move(task), reply_runner,
                              reply = std::move(reply)]() mutable {
    std::move(task).Run();
    if (reply)
      reply_runner->PostTask(from_here, std::move(reply));
  });
}

}  // namespace base
