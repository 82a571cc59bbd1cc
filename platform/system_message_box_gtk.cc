#include "platform/system_message_box.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>

namespace platform {

namespace {

// A request to end (SIGTERM, SIGINT) while the box is up closes it as its
// OK button would: the program then ends the way it does after the box.
gboolean CloseOnQuitSignal(gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void ShowSystemMessageBox(const std::string& text, const std::string& caption) {
  if (!gtk_init_check(nullptr, nullptr)) {
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // The signal sources go with the box; GLib gives the signals back their
  // default action when the last source of each is removed.
  const guint on_term = g_unix_signal_add(SIGTERM, &CloseOnQuitSignal, dialog);
  const guint on_int = g_unix_signal_add(SIGINT, &CloseOnQuitSignal, dialog);
  gtk_dialog_run(GTK_DIALOG(dialog));
  g_source_remove(on_term);
  g_source_remove(on_int);
  gtk_widget_destroy(dialog);
  while (gtk_events_pending())
    gtk_main_iteration();
}

}  // namespace platform
