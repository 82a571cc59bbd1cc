#ifndef LAUNCHER_LAUNCHER_SWITCHES_H_
#define LAUNCHER_LAUNCHER_SWITCHES_H_

// The launcher's own switches. None takes a value (a value given is
// ignored); they match in any letter case and with "--", "-" or "/".
namespace switches {
extern const char kOpenPatchModule[];    // "open_patch_module"
extern const char kNotDeleteTempDir[];   // "not_delete_tempdir"
extern const char kAutoStartDownload[];  // "auto_start_download"
extern const char kOnlyTestUnzip[];      // "only_test_unzip"
}  // namespace switches

// Whether the process command line carries the switch.
// The install state can be 2 (patches pending).
bool IsOpenPatchModule();
// "temp_download" is never removed.
bool IsNotDeleteTempDir();
// The main window starts the download by itself.
bool IsAutoStartDownload();
// The full-package task goes straight to unpacking.
bool IsOnlyTestUnzip();

#endif  // LAUNCHER_LAUNCHER_SWITCHES_H_
