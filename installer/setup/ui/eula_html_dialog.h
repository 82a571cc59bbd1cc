// The licence agreement's dialog: a modal window that shows an HTML page
// through the web-view library, hands the page a dialog argument and takes
// the page's return value.
//
// The page sees the argument as window.dialogArguments, sets
// window.returnValue and calls window.close(); the dialog puts these into
// every HTML page it serves (the page's own script stays as it is) and
// carries the return value over the page's query channel.

#ifndef INSTALLER_SETUP_UI_EULA_HTML_DIALOG_H_
#define INSTALLER_SETUP_UI_EULA_HTML_DIALOG_H_

#include <gtk/gtk.h>

#include <string>

namespace installer {

class EulaHTMLDialog {
 public:
  // What the user answered.
  enum Outcome {
    // No answer: "返回", the window closed, or no web view on this system.
    OUTCOME_NONE = 0,
    // "接受" with the optional statistics box clear (the page's 1).
    OUTCOME_ACCEPTED_NO_STATISTICS = 1,
    // "接受" with the optional statistics box ticked (the page's 6).
    OUTCOME_ACCEPTED = 2,
  };

  // `url`: the page ("res://..."); `param`: the dialog argument. Loads the
  // web-view library on first construction.
  EulaHTMLDialog(std::string url, std::string param);
  ~EulaHTMLDialog();
  EulaHTMLDialog(const EulaHTMLDialog&) = delete;
  EulaHTMLDialog& operator=(const EulaHTMLDialog&) = delete;

  // Shows the dialog over `owner` (may be null) and runs a nested loop on
  // the UI thread until it closes.
  Outcome ShowModal(GtkWindow* owner);

 private:
  struct View;

  std::string url_;
  std::string param_;
};

}  // namespace installer

#endif  // INSTALLER_SETUP_UI_EULA_HTML_DIALOG_H_
