#include "soui/modal_loop.h"

#include <glib.h>

#include <memory>

#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"

namespace SOUI {

void RunModalLoop(
    const std::function<void(std::function<void()> quit)>& started) {
  if (base::MessageLoop* loop = base::MessageLoop::current()) {
    // Tasks run inside the nested loop even when it is entered from a
    // task.
    base::MessageLoop::ScopedNestableTaskAllower allow(loop);
    base::RunLoop run_loop;
    auto quit = run_loop.QuitClosure();
    started([quit] { quit(); });
    run_loop.Run();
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

}  // namespace SOUI
