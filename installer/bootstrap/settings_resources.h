#ifndef INSTALLER_BOOTSTRAP_SETTINGS_RESOURCES_H_
#define INSTALLER_BOOTSTRAP_SETTINGS_RESOURCES_H_

#include <stddef.h>

#include "installer/bootstrap/bootstrap_result.h"
#include "installer/bootstrap/wide_text.h"
#include "platform/resource.h"

namespace installer {

// The release's settings travel as resources of type "BS": "SETTINGS.INI"
// and the certificate authority file its ca_file names. They are written
// into the work folder beside setup.exe, so that setup reads the same
// settings as the programs it installs.
struct SettingsFiles {
  static constexpr size_t kMaxFiles = 4;
  PathText paths[kMaxFiles];
  size_t count = 0;
};

// Whether every "BS" resource of `module` bears a name the packager gives
// one: "SETTINGS.INI", or the file that its [common] ca_file names when
// that is a plain file name, in any letter case, that no payload bears
// ("setup.exe", the names of the "B7" and "BL" resources). kSuccess for a
// module without such resources; kSettingsResourcesFailed otherwise, so
// that no other resource can take the place of the setup program or the
// archive in the work folder. Writes nothing.
Result CheckSettingsResourceNames(platform::ResourceModule module);

// Writes every "BS" resource of `module` into `work_dir` under its name in
// lower case (names are stored upper-cased) and records the paths in
// `files`. A module without such resources writes nothing and succeeds.
// kSettingsResourcesFailed for a name that is no plain file name or does
// not fit, an empty resource, more than kMaxFiles of them or a write
// failure; the files written so far stay recorded.
Result ExtractSettingsResources(platform::ResourceModule module,
                                const PathText& work_dir,
                                SettingsFiles* files);

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_SETTINGS_RESOURCES_H_
