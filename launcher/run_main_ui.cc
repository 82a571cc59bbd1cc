#include "launcher/run_main_ui.h"

#include <glib-unix.h>
#include <signal.h>

#include "base/files/file_util.h"
#include "base/message_loop/message_loop.h"
#include "launcher/headless_main_window.h"
#include "launcher/install_paths.h"

namespace {

// The main window; created by RunMainUI and deleted when it goes, which
// ends the UI loop. UI thread only.
HeadlessMainWindow* g_main_window = nullptr;

// A request to end (SIGTERM or SIGINT) closes the main window: its task
// manager and the running task go with it, then the loop ends.
gboolean OnQuitSignal(gpointer) {
  if (g_main_window) {
    g_main_window->Destroy();
    delete g_main_window;
    g_main_window = nullptr;
  }
  if (base::MessageLoop* loop = base::MessageLoop::current())
    loop->QuitWhenIdle();
  return G_SOURCE_REMOVE;
}

}  // namespace

void RunMainUI() {
  base::SetCurrentDirectory(GetLauncherDir());

  // GLib watches the signals on the UI loop's own main context.
  g_unix_signal_add(SIGTERM, OnQuitSignal, nullptr);
  g_unix_signal_add(SIGINT, OnQuitSignal, nullptr);

  // The main window's initialisation fetches the update list, decides the
  // install state (in state 3 the game starts and the process ends there)
  // and, with auto_start_download, starts the download.
  g_main_window = new HeadlessMainWindow();
  g_main_window->Init();
}
