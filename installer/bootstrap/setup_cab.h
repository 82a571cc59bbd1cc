#ifndef INSTALLER_BOOTSTRAP_SETUP_CAB_H_
#define INSTALLER_BOOTSTRAP_SETUP_CAB_H_

#include "components/cabinet/fdi.h"
#include "installer/bootstrap/wide_text.h"

namespace installer {

// The cabinet library (its decompressor is linked in); null when it is not
// usable.
const cabinet::FdiLibrary* LoadCabinetLibrary();

// Expands the single file of the cabinet at `cab_path` to `target_path`,
// whatever name it is stored under.
bool ExpandSetupCab(const PathText& cab_path, const PathText& target_path);

// The notification callback of the expansion; its user data is the target
// path (a PathText).
intptr_t OnCabNotify(cabinet::FDINOTIFICATIONTYPE type,
                     cabinet::FDINOTIFICATION* notification);

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_SETUP_CAB_H_
