/*
 * Defines the launcher's switch names and one query per switch. Each query reads the process
 * command line and gives false until that command line exists.
 */
#include "launcher/launcher_switches.h"

#include "base/command_line.h"

namespace switches {
const char kOpenPatchModule[] = "open_patch_module";
const char kNotDeleteTempDir[] = "not_delete_tempdir";
const char kAutoStartDownload[] = "auto_start_download";
const char kOnlyTestUnzip[] = "only_test_unzip";
}  // namespace switches

namespace {

bool HasLauncherSwitch(const char* name) {
  // Checking initialization first makes a query made before CommandLine::Init, or after a test's
  // Reset, return false.
  return base::CommandLine::InitializedForCurrentProcess() &&
         base::CommandLine::ForCurrentProcess()->HasSwitch(name);
}

}  // namespace

bool IsOpenPatchModule() {
  return HasLauncherSwitch(switches::kOpenPatchModule);
}

bool IsNotDeleteTempDir() {
  return HasLauncherSwitch(switches::kNotDeleteTempDir);
}

bool IsAutoStartDownload() {
  return HasLauncherSwitch(switches::kAutoStartDownload);
}

bool IsOnlyTestUnzip() {
  return HasLauncherSwitch(switches::kOnlyTestUnzip);
}
