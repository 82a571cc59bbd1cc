// A program named setup.exe that carries setup's resources and shows only
// the agreement dialog: the dialog's test drives it under Xvfb. Prints
// "outcome <n>" and ends.

#include <gtk/gtk.h>
#include <stdio.h>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "installer/setup/agreement_page.h"
#include "installer/setup/ui/eula_html_dialog.h"

int main(int argc, char** argv) {
  base::CommandLine::Init(argc, argv);
  base::AtExitManager exit_manager;
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  installer::EulaHTMLDialog dialog(installer::LocalAgreementAddress(),
                                   installer::OnlineAgreementAddress());
  int outcome = dialog.ShowModal(nullptr);
  printf("outcome %d\n", outcome);
  fflush(stdout);
  return 0;
}
