#ifndef LAUNCHER_INSTALL_STATE_H_
#define LAUNCHER_INSTALL_STATE_H_

#include <string>

// Install states, results of GetGameInstallState.
enum GameInstallState {
  kInstallStateNeedFullPackage = 1,
  kInstallStatePatchPending = 2,
  kInstallStateReady = 3,
};

// Writes exactly the 6 bytes "Finish" into launcher folder + "state.data"
// when the launcher folder exists. A failed write is not reported.
void MarkInstallFinished();

// True when launcher folder + "state.data" holds exactly "Finish".
bool IsInstallFinished();

// The game's install state: 1 when the game root, its "launch.exe", a valid
// installed version or "state.data" is missing; 2 when the switch
// open_patch_module is given and patches are pending; else 3. `download_type`
// is the caller's current download type or stage; it does not change the
// result.
int GetGameInstallState(int download_type);

// Removes "temp_download" with everything in it, unless the switch
// not_delete_tempdir is given. True when the folder is gone afterwards or
// the switch keeps it.
bool CleanTempDownloadDir();

// Puts the shortcut "Veldra3" to `target` on the user's desktop, replacing
// an existing one. A failure is not reported.
void CreateDesktopShortcut(const std::u16string& target);

#endif  // LAUNCHER_INSTALL_STATE_H_
