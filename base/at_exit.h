#ifndef BASE_AT_EXIT_H_
#define BASE_AT_EXIT_H_

#include <mutex>
#include <stack>

#include "base/callback.h"

namespace base {

// A scope object: callbacks registered while it lives run, last registered
// first, when it is destroyed (or on ProcessCallbacksNow). Create one at the
// top of main(). Managers nest only as ShadowingAtExitManager (tests).
class AtExitManager {
 public:
  typedef void (*AtExitCallbackType)(void*);

  AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;
  // Runs the registered callbacks.
  ~AtExitManager();

  // Registers |func|(|param|) with the innermost manager. Without a manager
  // the callback is dropped and an error logged.
  static void RegisterCallback(AtExitCallbackType func, void* param);
  static void RegisterTask(OnceClosure task);
  // Runs the callbacks now, last registered first, and forgets them.
  static void ProcessCallbacksNow();
  static bool IsActive();

 protected:
  // A manager that hides the current one until it is destroyed.
  explicit AtExitManager(bool shadow);

 private:
  std::mutex lock_;
  std::stack<OnceClosure> stack_;
  bool processing_callbacks_ = false;
  AtExitManager* next_manager_ = nullptr;  // Not owned.
};

// For tests: a nested manager whose callbacks run when it ends, leaving
// the outer one untouched.
class ShadowingAtExitManager : public AtExitManager {
 public:
  ShadowingAtExitManager() : AtExitManager(true) {}
};

}  // namespace base

#endif  // BASE_AT_EXIT_H_
