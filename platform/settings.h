#ifndef PLATFORM_SETTINGS_H_
#define PLATFORM_SETTINGS_H_

#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace platform {

// The programs' settings: "settings.ini" beside the running executable, read
// once per process. Sections: [common] (ca_file), [fetra] (listHost,
// downloadHost, setupDataHost, patchHost, miniVersionHost,
// miniDownloadHost), [reporter] (statisticsHost), [crash] (appkey),
// [launcher] and [setup]. Section and key names match in any ASCII letter
// case. A key that is missing from the file or empty there takes its
// compiled-in default; a key without a default is then empty. Host values
// are host names, optionally with a port ("127.0.0.1:8443").
// Safe to call from any thread.
std::string GetSetting(std::string_view section, std::string_view key);

// The certificate authority bundle for TLS verification ([common] ca_file).
// A relative value is taken relative to the folder of settings.ini. Empty
// means the system's bundle; verification is never switched off.
std::string CaFile();

// Makes the following GetSetting calls read `file` (read once, at the next
// call) instead of settings.ini beside the executable. An empty path goes
// back to the default file.
void SetSettingsFileForTesting(const base::FilePath& file);

}  // namespace platform

#endif  // PLATFORM_SETTINGS_H_
