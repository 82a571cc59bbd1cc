#include "platform/system_message_box.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "tests/support/x_display.h"

namespace platform {
namespace {

// What the player sees of the box, read while it is up; its OK button is
// then clicked.
struct SeenBox {
  std::string title;
  std::string ok_label;
  int ticks = 0;
};

// Looks for the box among the toplevel windows; answers it by its OK
// button once found. Gives up (closing any dialog) after about 30 s.
gboolean AnswerBox(gpointer data) {
  auto* seen = static_cast<SeenBox*>(data);
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* dialog = nullptr;
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_DIALOG(item->data) &&
        gtk_widget_get_mapped(GTK_WIDGET(item->data)))
      dialog = GTK_DIALOG(item->data);
  }
  g_list_free(windows);
  if (!dialog)
    return ++seen->ticks < 600 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  seen->title = gtk_window_get_title(GTK_WINDOW(dialog));
  GtkWidget* ok = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK);
  if (ok && GTK_IS_BUTTON(ok)) {
    seen->ok_label = gtk_button_get_label(GTK_BUTTON(ok));
    gtk_button_clicked(GTK_BUTTON(ok));
  } else {
    gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
  }
  return G_SOURCE_REMOVE;
}

// The box's one button reads 确定 whatever the locale, and answers it.
TEST(SystemMessageBoxTest, OkButtonIsChineseInEveryLocale) {
  suite_test::XDisplay display;
  ASSERT_TRUE(display.Start(800, 600));
  for (const char* language : {"C", "en_US.UTF-8", "zh_CN.UTF-8"}) {
    SCOPED_TRACE(language);
    setenv("LANGUAGE", language, 1);
    setenv("LC_ALL", language, 1);
    SeenBox seen;
    g_timeout_add(50, &AnswerBox, &seen);
    ShowSystemMessageBox("settings.ini 无法使用: x", "提示");
    EXPECT_EQ("提示", seen.title);
    EXPECT_EQ("确定", seen.ok_label);
  }
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace platform
