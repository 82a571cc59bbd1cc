// The licence agreement's dialog: a modal toolkit dialog whose web-view
// control shows an HTML page, hands the page a dialog argument and takes
// the page's return value.
//
// The page sees the argument as window.dialogArguments, sets
// window.returnValue and calls window.close(); the dialog puts these into
// every HTML page it serves (the page's own script stays as it is) and
// carries the return value over the page's query channel.

#ifndef INSTALLER_SETUP_UI_EULA_HTML_DIALOG_H_
#define INSTALLER_SETUP_UI_EULA_HTML_DIALOG_H_

#include <string>

#include "soui/swnd_types.h"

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

  // `url`: the page ("res://..."); `param`: the dialog argument. Binds the
  // web-view layer linked into setup on first construction and registers
  // the dialog's web-view control with the application's object factory.
  EulaHTMLDialog(std::string url, std::string param);
  ~EulaHTMLDialog();
  EulaHTMLDialog(const EulaHTMLDialog&) = delete;
  EulaHTMLDialog& operator=(const EulaHTMLDialog&) = delete;

  // Shows the dialog centred over `owner` (may be null), which is disabled
  // meanwhile, and runs a nested loop on the UI thread until it closes.
  Outcome ShowModal(SOUI::HWND owner);

 private:
  std::string url_;
  std::string param_;
};

}  // namespace installer

#endif  // INSTALLER_SETUP_UI_EULA_HTML_DIALOG_H_
