#ifndef INSTALLER_SETUP_SETUP_SWITCHES_H_
#define INSTALLER_SETUP_SETUP_SWITCHES_H_

namespace installer {
namespace switches {

// The path of the program archive to install.
inline constexpr char kInstallArchive[] = "install-archive";

}  // namespace switches
}  // namespace installer

#endif  // INSTALLER_SETUP_SETUP_SWITCHES_H_
