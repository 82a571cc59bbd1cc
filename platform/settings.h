#ifndef PLATFORM_SETTINGS_H_
#define PLATFORM_SETTINGS_H_

#include <string>

#include "base/files/file_path.h"
#include "settings/setting_keys.h"
#include "settings/settings_file.h"

namespace platform {

// The programs' settings, as the one settings reader (settings/) gives
// them: "settings.ini" beside the running executable, read once per
// process; the keys, their sections and defaults are those of
// settings/setting_keys.h.
using settings::Setting;

inline std::string GetSetting(Setting setting) {
  return settings::Get(setting);
}

// The certificate authority bundle ([common] ca_file) has one name:
// settings::CaFile().

// Makes the following reads use `file` instead of settings.ini beside the
// executable; an empty path goes back to the default file.
inline void SetSettingsFileForTesting(const base::FilePath& file) {
  settings::SetFileForTesting(file.value());
}

}  // namespace platform

#endif  // PLATFORM_SETTINGS_H_
