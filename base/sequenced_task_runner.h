#ifndef BASE_SEQUENCED_TASK_RUNNER_H_
#define BASE_SEQUENCED_TASK_RUNNER_H_

#include "base/task_runner.h"

namespace base {

// A task runner that runs its tasks one at a time in posting order (delayed
// ones by due time).
class SequencedTaskRunner : public TaskRunner {
 public:
  // Deletes |object| on this runner after the tasks already posted. When
  // the runner is gone the object is leaked, as deleting it on a foreign
  // thread could be unsafe.
  template <class T>
  bool DeleteSoon(const Location& from_here, const T* object) {
    if (!object)
      return false;
    return PostTask(from_here, [object] { delete object; });
  }
  template <class T>
  bool DeleteSoon(const Location& from_here, std::unique_ptr<T> object) {
    return DeleteSoon(from_here, object.release());
  }
};

}  // namespace base

#endif  // BASE_SEQUENCED_TASK_RUNNER_H_
