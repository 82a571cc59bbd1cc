#include "platform/system_message_box.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>

namespace platform {

namespace {

constexpr char kOkLabel[] = "确定";

// The box while it is up, and whether a request to end came first.
struct BoxState {
  GtkWidget* dialog = nullptr;
  bool ended = false;
};

// A request to end (SIGTERM, SIGINT) closes the box as its OK button would,
// or keeps it from showing when it comes before: the program then ends the
// way it does after the box.
gboolean EndBox(gpointer data) {
  auto* state = static_cast<BoxState*>(data);
  state->ended = true;
  if (state->dialog)
    gtk_dialog_response(GTK_DIALOG(state->dialog), GTK_RESPONSE_OK);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void ShowSystemMessageBox(const std::string& text, const std::string& caption) {
  // The signal sources go with the box; GLib gives the signals back their
  // default action when the last source of each is removed.
  BoxState state;
  const guint on_term = g_unix_signal_add(SIGTERM, &EndBox, &state);
  const guint on_int = g_unix_signal_add(SIGINT, &EndBox, &state);
  if (!gtk_init_check(nullptr, nullptr)) {
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  } else {
    // The button reads 确定 whatever the locale's language.
    state.dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                               GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_dialog_add_button(GTK_DIALOG(state.dialog), kOkLabel, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(state.dialog), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(state.dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(state.dialog), GTK_WIN_POS_CENTER);
    // A request that came while GTK started is served first.
    while (g_main_context_iteration(nullptr, false)) {
    }
    if (!state.ended)
      gtk_dialog_run(GTK_DIALOG(state.dialog));
    gtk_widget_destroy(state.dialog);
    state.dialog = nullptr;
    while (gtk_events_pending())
      gtk_main_iteration();
  }
  g_source_remove(on_term);
  g_source_remove(on_int);
}

}  // namespace platform
