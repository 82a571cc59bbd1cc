// How the unzip worker host hands the unzip worker's replies to the
// full-package task. Runs on the UI thread; does nothing by default.

#ifndef LAUNCHER_TASK_DELEGATE_H_
#define LAUNCHER_TASK_DELEGATE_H_

#include <string>

class TaskDelegate {
 public:
  virtual ~TaskDelegate() = default;

  // Unpacking progress as a fraction; 1.0 or more means complete.
  virtual void OnUnZipProgressInfo(float progress) {}
  // An output reply: code 1 carries a failure text; the task ignores others.
  virtual void OnUnZipOutputInfo(int code, const std::u16string& text) {}
};

#endif  // LAUNCHER_TASK_DELEGATE_H_
