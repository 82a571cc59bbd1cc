// suite_ca_file: prints the [common] ca_file of a settings file as the
// programs read it (the value as written, before it is taken relative to
// the file's folder), so that the packager decides what to pack from the
// same reading the release's programs make.

#include <stdio.h>

#include <string>

#include "settings/setting_keys.h"
#include "settings/settings_file.h"
#include "tools/settings_reader/settings_argument.h"

int main(int argc, char** argv) {
  if (const int status =
          settings_reader::UseSettingsArgument("suite_ca_file", argc, argv)) {
    return status;
  }
  const std::string value = settings::Get(settings::Setting::kCaFile);
  printf("%s\n", value.c_str());
  return 0;
}
