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
// empty when the file or the value is absent. A relative value is taken
// relative to the folder of settings.ini, as the programs' own settings
// reader does, whatever the current directory.
std::string ReadCaFileSetting();

// `value` of a ca_file setting as a path: relative to `settings_dir` unless
// it is absolute or empty.
std::string ResolveCaFile(const std::string& settings_dir,
                          const std::string& value);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_SETTINGS_INI_H_
