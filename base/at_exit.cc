/*
 * Keeps a process-wide pointer to the innermost AtExitManager, and for each manager a stack of
 * closures that run last-in first-out when it is destroyed or when ProcessCallbacksNow is called.
 * The plain constructor refuses to nest. The shadowing constructor links the previous top manager
 * through next_manager_, and the destructor restores it. Registration takes g_top_lock first, then
 * the manager's own lock_.
 */
#include "base/at_exit.h"

#include <stdio.h>

#include <utility>

namespace base {

namespace {
// The innermost manager. Managers are made and destroyed on the main thread;
// callbacks may be registered from any thread.
AtExitManager* g_top_manager = nullptr;
std::mutex g_top_lock;
}  // namespace

AtExitManager::AtExitManager() {
  std::lock_guard<std::mutex> hold(g_top_lock);
  if (g_top_manager) {
    // Only ShadowingAtExitManager may nest.
    fprintf(stderr, "AtExitManager: a second manager without shadowing\n");
    abort();
  }
  g_top_manager = this;
}

AtExitManager::AtExitManager(bool shadow) {
  std::lock_guard<std::mutex> hold(g_top_lock);
  next_manager_ = g_top_manager;
  g_top_manager = this;
}

AtExitManager::~AtExitManager() {
  // Runs the callbacks before unlinking, while this manager is still the top one.
  ProcessCallbacksNow();
  std::lock_guard<std::mutex> hold(g_top_lock);
  if (g_top_manager == this)
    g_top_manager = next_manager_;
}

// static
void AtExitManager::RegisterCallback(AtExitCallbackType func, void* param) {
  RegisterTask([func, param] { func(param); });
}

// static
void AtExitManager::RegisterTask(OnceClosure task) {
  std::lock_guard<std::mutex> top_hold(g_top_lock);
  if (!g_top_manager) {
    fprintf(stderr, "AtExitManager: callback registered without a manager\n");
    return;
  }
  std::lock_guard<std::mutex> hold(g_top_manager->lock_);
  g_top_manager->stack_.push(std::move(task));
}

// static
void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* manager;
  {
    std::lock_guard<std::mutex> top_hold(g_top_lock);
    manager = g_top_manager;
  }
  if (!manager)
    return;
  // Callbacks may register more callbacks; run until none are left.
  for (;;) {
    // Tasks run outside lock_, so a callback that calls RegisterTask can take both locks. What it
    // adds lands in stack_, and the next pass runs it.
    std::stack<OnceClosure> tasks;
    {
      std::lock_guard<std::mutex> hold(manager->lock_);
      if (manager->stack_.empty())
        break;
      // Swapping takes the whole batch at once. If A is registered and then B, B runs first.
      tasks.swap(manager->stack_);
      manager->processing_callbacks_ = true;
    }
    while (!tasks.empty()) {
      OnceClosure task = std::move(tasks.top());
      tasks.pop();
      if (task)
        std::move(task).Run();
    }
    std::lock_guard<std::mutex> hold(manager->lock_);
    manager->processing_callbacks_ = false;
  }
}

// static
bool AtExitManager::IsActive() {
  std::lock_guard<std::mutex> hold(g_top_lock);
  return g_top_manager != nullptr;
}

}  // namespace base
