// qvdl_mini.exe, the program a player downloads and starts first.

#include <stdlib.h>

#include "installer/bootstrap/bootstrap.h"
#include "installer/bootstrap/bootstrap_config.h"
#include "platform/resource.h"

int main(int argc, char** argv) {
  // An unreadable command line stays empty; the run then ends with the
  // code for a command line that cannot be split.
  installer::SetProcessCommandLine(argc, argv);
  exit(static_cast<int>(
      installer::RunBootstrap(platform::GetExecutableModule())));
}
