// What the install dialog does, without the window: the path check, the
// install checks, the installation and the start of the launcher. CMainDlg
// owns one and is its view.

#ifndef INSTALLER_SETUP_MAIN_DLG_LOGIC_H_
#define INSTALLER_SETUP_MAIN_DLG_LOGIC_H_

#include <stdint.h>

#include <functional>
#include <optional>
#include <string>

#include "base/files/file_path.h"

namespace installer {

// The dialog's controls and boxes as the logic uses them. Texts are UTF-8.
class MainDlgView {
 public:
  virtual ~MainDlgView() = default;

  // `path_edit`. Setting the text raises the edit's change notification,
  // which reaches OnPathChanged only while the edit has the focus.
  virtual std::string GetPathText() = 0;
  virtual void SetPathText(const std::string& text) = 0;
  virtual void SetWarningTip(const std::string& text) = 0;
  virtual void SetFreeSpaceText(const std::string& text) = 0;
  virtual void SetNeedSpaceText(const std::string& text) = 0;
  // `cb_eula`.
  virtual bool IsEulaChecked() = 0;
  virtual void SetEulaChecked(bool checked) = 0;
  // The installing view (`install_view` shown; `eula_view`, `custom_view`
  // and `btn_install` hidden) or the form view (the opposite).
  virtual void ShowInstallingView(bool installing) = 0;
  virtual void ShowStartButton() = 0;
  // A message box over the dialog (it takes the dialog's scale), with an
  // empty caption and an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Destroys the window without the close confirmation.
  virtual void DestroyWindow() = 0;
};

// Sends a usage event ("setup", msg, detail).
using SetupEventSink =
    std::function<void(const std::string& msg, const std::string& detail)>;

class MainDlgLogic {
 public:
  MainDlgLogic(MainDlgView* view, SetupEventSink events);
  ~MainDlgLogic();
  MainDlgLogic(const MainDlgLogic&) = delete;
  MainDlgLogic& operator=(const MainDlgLogic&) = delete;

  // The dialog's initialisation: free space of the data folder, the
  // default install directory, the needed space.
  void Init();

  // The path check, run when the user changes the path and after the
  // folder picker. Disk queries run only when the path's drive differs
  // from the one remembered by the last check.
  void OnPathChanged();

  // The folder picker's answer (empty: cancelled or failed).
  void OnFolderChosen(const std::string& path);

  // The agreement dialog's outcome: 2 (accepted, statistics allowed) and
  // 1 (accepted, statistics declined) tick the agreement box, 0 clears it.
  void OnAgreementOutcome(int outcome);

  // The install button.
  void OnInstall();

  // Starts the launcher from the install directory and closes the dialog.
  void StartLauncher();

  // The installation into `path`: creates it when nothing is there, then
  // unpacks the program archive into it. False on failure, after the
  // failure's box and event.
  bool InstallIntoPath(const std::string& path);

 private:
  MainDlgView* const view_;  // owns this
  SetupEventSink events_;
  // The file system of the last path checked; none at start and after an
  // invalid path.
  bool drive_remembered_ = false;
  std::optional<uint64_t> remembered_drive_;
};

}  // namespace installer

#endif  // INSTALLER_SETUP_MAIN_DLG_LOGIC_H_
