// suite_ca_file: prints the [common] ca_file of a settings file as the
// programs read it (the value as written, before it is taken relative to
// the file's folder), so that the packager decides what to pack from the
// same reading the release's programs make.

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "settings/setting_keys.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    fprintf(stderr, "usage: suite_ca_file SETTINGS_INI\n");
    return 2;
  }
  // The programs read the settings beside themselves; this tool reads the
  // one it is given, through the same reader. The packager copies the file
  // the operator names, so a link to it is followed here.
  char real[PATH_MAX];
  settings::SetFileForTesting(realpath(argv[1], real) ? real : argv[1]);
  if (const std::string error = settings::FileError(); !error.empty()) {
    fprintf(stderr, "suite_ca_file: %s\n", error.c_str());
    return 1;
  }
  const std::string value = settings::Get(settings::Setting::kCaFile);
  printf("%s\n", value.c_str());
  return 0;
}
