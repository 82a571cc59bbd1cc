#ifndef INSTALLER_BOOTSTRAP_BOOTSTRAP_H_
#define INSTALLER_BOOTSTRAP_BOOTSTRAP_H_

#include "installer/bootstrap/bootstrap_config.h"
#include "installer/bootstrap/bootstrap_result.h"
#include "installer/bootstrap/settings_resources.h"
#include "installer/bootstrap/wide_text.h"
#include "platform/resource.h"

// qvdl_mini.exe: removes the work folders of earlier runs, unpacks the
// program archive, setup.exe and the release's settings from its own
// resources into a private work folder, runs setup.exe with the archive's path
// and its own arguments, waits for it, removes the unpacked files (unless the
// registry value "ChromeInstallerCleanup" of HKEY_CURRENT_USER\Software\Corvell
// is "0") and ends with setup's exit code, or with its own code when a step
// fails. One thread, no window.
namespace installer {

// One run; the result is the process's exit code.
Result RunBootstrap(platform::ResourceModule module);

// Runs setup.exe: "\"<setup>\" --install-archive=\"<archive>\"" followed by
// the program's own arguments; its exit code.
Result LaunchSetupProgram(const BootstrapConfig& config,
                          const PathText& archive_path,
                          const PathText& setup_path);

// Appends the program's own arguments to `command` (beginning with a
// blank); appends nothing when a step fails or they do not fit.
void AppendPassThroughArgs(const BootstrapConfig& config, CommandText* command);

// Starts the command line (its first token is the program's path) and
// waits for it without a time limit; its exit code, or 106 / 107. A program
// ended by a signal gives 128 + the signal's number.
Result StartProcessAndWait(const CommandText& command);

// False when the registry value says to keep the unpacked files.
bool ShouldRemoveWorkFiles();

// Deletes the settings files, the archive, setup.exe and the work folder
// (when empty); failures are ignored.
void RemoveWorkFiles(const PathText& work_dir,
                     const PathText& archive_path,
                     const PathText& setup_path,
                     const SettingsFiles& settings);

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_BOOTSTRAP_H_
