#include "tools/settings_reader/settings_argument.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "settings/settings_file.h"

namespace settings_reader {

int UseSettingsArgument(const char* tool, int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    fprintf(stderr, "usage: %s SETTINGS_INI\n", tool);
    return 2;
  }
  // The programs read the settings beside themselves; a tool reads the one
  // it is given, through the same reader.
  char real[PATH_MAX];
  settings::SetFileForTesting(realpath(argv[1], real) ? real : argv[1]);
  if (const std::string error = settings::FileError(); !error.empty()) {
    fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace settings_reader
