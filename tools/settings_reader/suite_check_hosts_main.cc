// suite_check_hosts: checks every host setting of a settings file as the
// programs read it, so that the packager refuses a release whose programs
// would build addresses such as "https://https://x/..." from it. Prints one
// line per refused value and ends with 1 when there is one.

#include <stdio.h>

#include <string>

#include "settings/setting_keys.h"
#include "settings/settings_file.h"
#include "tools/settings_reader/host_value.h"
#include "tools/settings_reader/settings_argument.h"

int main(int argc, char** argv) {
  if (const int status = settings_reader::UseSettingsArgument(
          "suite_check_hosts", argc, argv)) {
    return status;
  }
  int refused = 0;
  for (settings::Setting setting :
       settings::SettingsOfKind(settings::SettingKind::kHost)) {
    // The usage reports are posted to "https://" + the value as it stands,
    // so the statistics endpoint may name its path too.
    const settings_reader::HostForm form =
        setting == settings::Setting::kStatisticsHost
            ? settings_reader::HostForm::kHostAndPath
            : settings_reader::HostForm::kHostOnly;
    const std::string value = settings::Get(setting);
    const std::string error = settings_reader::HostValueError(value, form);
    if (error.empty())
      continue;
    const settings::SettingKey& key = settings::KeyOf(setting);
    fprintf(stderr, "[%.*s] %.*s=%s %s\n", static_cast<int>(key.section.size()),
            key.section.data(), static_cast<int>(key.key.size()),
            key.key.data(), value.c_str(), error.c_str());
    ++refused;
  }
  return refused ? 1 : 0;
}
