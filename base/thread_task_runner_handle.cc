/*
 * Keeps a per-thread pointer to the runner held by the innermost live handle. Constructing a
 * handle pushes it and destroying one restores the previous pointer, so handles on a thread must
 * be destroyed in reverse order of creation.
 */
#include "base/thread_task_runner_handle.h"

#include <utility>

namespace base {

namespace {
thread_local scoped_refptr<SingleThreadTaskRunner>* g_current_runner = nullptr;

const scoped_refptr<SingleThreadTaskRunner>& NullRunner() {
  // A static null object lets Get return a valid reference even when no handle exists.
  static const scoped_refptr<SingleThreadTaskRunner> null_runner;
  return null_runner;
}
}  // namespace

// static
const scoped_refptr<SingleThreadTaskRunner>& ThreadTaskRunnerHandle::Get() {
  return g_current_runner ? *g_current_runner : NullRunner();
}

// static
bool ThreadTaskRunnerHandle::IsSet() {
  // False also while a handle holds a null runner.
  return g_current_runner && *g_current_runner;
}

ThreadTaskRunnerHandle::ThreadTaskRunnerHandle(
    scoped_refptr<SingleThreadTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)) {
  previous_ = g_current_runner;
  g_current_runner = &task_runner_;
}

ThreadTaskRunnerHandle::~ThreadTaskRunnerHandle() {
  // Handles nest; the previous one becomes current again.
  g_current_runner = previous_;
}

}  // namespace base
