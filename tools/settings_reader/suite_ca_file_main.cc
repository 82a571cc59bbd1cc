// suite_ca_file: prints the [common] ca_file of a settings file as the
// programs read it (the value as written, before it is taken relative to
// the file's folder), so that the packager decides what to pack from the
// same reading the release's programs make.

#include <stdio.h>

#include <string>

#include "settings/setting_keys.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    fprintf(stderr, "usage: suite_ca_file SETTINGS_INI\n");
    return 2;
  }
  // The programs read the settings beside themselves; this tool reads the
  // one it is given, through the same reader.
  settings::SetFileForTesting(argv[1]);
  const std::string value = settings::Get(settings::Setting::kCaFile);
  printf("%s\n", value.c_str());
  return 0;
}
