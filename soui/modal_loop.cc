#include "soui/modal_loop.h"

#include <glib.h>

#include <memory>

#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/thread_task_runner_handle.h"

namespace SOUI {

namespace {

// A quit request on its way out through the modal loops of the UI thread;
// it is spent once it reaches the loop around the outermost modal one.
thread_local bool g_quit_posted = false;
// The modal loops running on this thread.
thread_local int g_modal_depth = 0;

}  // namespace

void RunModalLoop(
    const std::function<void(std::function<void()> quit)>& started) {
  if (base::MessageLoop* loop = base::MessageLoop::current()) {
    // Tasks run inside the nested loop even when it is entered from a
    // task.
    base::MessageLoop::ScopedNestableTaskAllower allow(loop);
    base::RunLoop run_loop;
    auto quit = run_loop.QuitClosure();
    started([quit] { quit.Run(); });
    ++g_modal_depth;
    run_loop.Run();
    --g_modal_depth;
    if (g_quit_posted) {
      base::RunLoop::QuitCurrentWhenIdleDeprecated();
      g_quit_posted = g_modal_depth > 0;
    }
    return;
  }
  // A program without a message loop of ours: GLib's own.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto alive = std::make_shared<bool>(true);
  started([loop, alive] {
    if (*alive)
      g_main_loop_quit(loop);
  });
  g_main_loop_run(loop);
  *alive = false;
  g_main_loop_unref(loop);
}

void PostQuitMessage() {
  g_quit_posted = g_modal_depth > 0;
  if (base::RunLoop::IsRunningOnCurrentThread()) {
    base::RunLoop::QuitCurrentWhenIdleDeprecated();
    return;
  }
  // No loop runs yet: the request waits in the queue for the first one.
  if (base::ThreadTaskRunnerHandle::IsSet()) {
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, [] { base::RunLoop::QuitCurrentWhenIdleDeprecated(); });
  }
}

}  // namespace SOUI
