/*
 * Runs a GTK folder chooser until it closes and returns the chosen path, or an empty string.
 */
#include "platform/folder_picker.h"

#include <gtk/gtk.h>

namespace platform {

std::string PickFolder(const std::string& title) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "取消",
      GTK_RESPONSE_CANCEL, "选择", GTK_RESPONSE_ACCEPT, nullptr);
  if (!dialog)
    return std::string();
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Only places of the file system: no remote locations.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  std::string folder;
  // gtk_dialog_run blocks in a nested main loop until a response arrives; cancelling or closing
  // the window gives no path.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      folder = path;
      // The returned filename belongs to the caller and is freed once it has been copied.
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  return folder;
}

}  // namespace platform
