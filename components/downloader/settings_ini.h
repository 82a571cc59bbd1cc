#ifndef COMPONENTS_DOWNLOADER_SETTINGS_INI_H_
#define COMPONENTS_DOWNLOADER_SETTINGS_INI_H_

#include <string>

namespace cv_paxkit {

// The value of `key` in `[section]` of INI text: section and key compared
// without regard to ASCII case, the value trimmed of blanks; empty when
// absent. Lines starting with ";" or "#" are comments.
std::string FindIniValue(const std::string& ini_text,
                         const std::string& section,
                         const std::string& key);

// "ca_file" of [common] in settings.ini beside the running executable, or
// empty when the file or the value is absent.
std::string ReadCaFileSetting();

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_SETTINGS_INI_H_
