#ifndef BASE_TASK_RUNNER_H_
#define BASE_TASK_RUNNER_H_

#include "base/callback.h"
#include "base/location.h"
#include "base/memory/ref_counted.h"
#include "base/time/time.h"

namespace base {

// Something that runs posted tasks. Held as scoped_refptr (std::shared_ptr)
// and usable from any thread. When the runner cannot run tasks any more (its
// loop is gone) posting returns false and the task is destroyed unrun.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;

  bool PostTask(const Location& from_here, OnceClosure task);
  virtual bool PostDelayedTask(const Location& from_here,
                               OnceClosure task,
                               TimeDelta delay) = 0;
  // True when tasks posted here run on the calling thread.
  virtual bool RunsTasksInCurrentSequence() const = 0;
  bool RunsTasksOnCurrentThread() const { return RunsTasksInCurrentSequence(); }

  // Posts |task| here; when it has run, |reply| is posted back to the task
  // runner of the calling thread (which must have one). The reply is dropped
  // when that runner is gone. False when |task| could not be posted.
  bool PostTaskAndReply(const Location& from_here,
                        OnceClosure task,
                        OnceClosure reply);
};

}  // namespace base

#endif  // BASE_TASK_RUNNER_H_
