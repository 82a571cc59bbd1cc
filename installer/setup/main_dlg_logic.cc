/*
 * Runs the install dialog through the MainDlgView interface and reports to events_ as (name,
 * value) pairs. Init fills in the defaults. OnPathChanged and OnFolderChosen check the typed or
 * picked path and refresh the space tip, querying a drive only when it is not the one remembered.
 * OnInstall checks the agreement, the path and the space, then InstallIntoPath creates the
 * directory and extracts the archive, and StartLauncher runs the program and closes the window.
 * "progress" goes out with "0" before extraction and "100" at the end; "failed" carries a text on
 * each failure.
 */
#include "installer/setup/main_dlg_logic.h"

#include <stdio.h>
#include <sys/stat.h>

#include <utility>

#include "installer/setup/install_rules.h"
#include "pansuite/utils/lzma_util.h"
#include "platform/directory_creation.h"
#include "platform/disk_info.h"
#include "platform/known_folders.h"
#include "platform/shell_execute.h"

namespace installer {

namespace {

constexpr char kInvalidPathTip[] = "（请选择有效的安装路径）";
constexpr char kLowSpaceTip[] = "（磁盘空间不足）";
constexpr char kRotatingDiskTip[] =
    "（在机械硬盘上可能安装较慢，请您耐心等待...）";
constexpr char kWrongPickedPath[] = "请选择正确的安装路径";
constexpr char kAgreementFirst[] = "请先阅读并认可用户协议";
constexpr char kChooseValidPath[] = "请重新选择有效的安装路径";
constexpr char kNotEnoughSpace[] = "安装空间小于建议大小，请确保磁盘空间充足";
constexpr char kInstallFailed[] = "安装失败（请尝试右键使用管理员启动）";
constexpr char kArchiveMissing[] = "获取安装文件失败";

// lstat does not follow links, so a dangling link counts as something there; any lstat error, not
// only a missing entry, counts as nothing.
bool NothingAt(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) != 0;
}

}  // namespace

MainDlgLogic::MainDlgLogic(MainDlgView* view, SetupEventSink events)
    : view_(view), events_(std::move(events)) {}

MainDlgLogic::~MainDlgLogic() = default;

void MainDlgLogic::Init() {
  std::string data_dir =
      WithTrailingSeparator(platform::GetLocalAppDataDir().value());
  view_->SetFreeSpaceText(
      FreeSpaceText(platform::GetDiskFreeSpace(base::FilePath(data_dir))));
  view_->SetPathText(DefaultInstallDir());
  view_->SetNeedSpaceText(NeedSpaceText());
}

void MainDlgLogic::OnPathChanged() {
  std::string path = view_->GetPathText();
  // Forgetting the drive makes the next valid path query its drive again.
  if (!IsAbsoluteInstallPath(path)) {
    view_->SetWarningTip(kInvalidPathTip);
    drive_remembered_ = false;
    return;
  }
  if (IsDriveRoot(path)) {
    // While the user types, this raises the check again for the new text;
    // the second of the two runs finds the drive remembered.
    path = DriveRootInstallPath(path);
    view_->SetPathText(path);
  }
  std::optional<uint64_t> drive = platform::GetDriveId(base::FilePath(path));
  // std::optional compares equal when both are empty, so two drives whose ids cannot be read count
  // as the same.
  if (drive_remembered_ && drive == remembered_drive_)
    return;
  drive_remembered_ = true;
  remembered_drive_ = drive;
  int64_t free_bytes = platform::GetDiskFreeSpace(base::FilePath(path));
  view_->SetFreeSpaceText(FreeSpaceText(free_bytes));
  if (!IsFreeSpaceEnough(free_bytes)) {
    view_->SetWarningTip(kLowSpaceTip);
    return;
  }
  // An empty tip on a solid-state drive clears any earlier warning.
  view_->SetWarningTip(platform::IsSolidStateDrive(base::FilePath(path))
                           ? ""
                           : kRotatingDiskTip);
}

void MainDlgLogic::OnFolderChosen(const std::string& path) {
  if (path.empty())
    return;
  // A relative pick is still put into the field after the message, and OnPathChanged then shows
  // the invalid-path tip.
  if (!IsAbsoluteInstallPath(path))
    view_->ShowMessage(kWrongPickedPath);
  view_->SetPathText(WithTrailingSeparator(path));
  OnPathChanged();
}

void MainDlgLogic::OnAgreementOutcome(int outcome) {
  // "接受" accepts the agreement whether or not the optional statistics
  // box is ticked; anything else leaves it not accepted.
  view_->SetEulaChecked(outcome == 1 || outcome == 2);
}

void MainDlgLogic::OnInstall() {
  if (!view_->IsEulaChecked()) {
    view_->ShowMessage(kAgreementFirst);
    return;
  }
  std::string path = view_->GetPathText();
  if (!IsAbsoluteInstallPath(path)) {
    view_->ShowMessage(kChooseValidPath);
    return;
  }
  // Rewritten just as in OnPathChanged, so nothing is ever installed straight into a drive root.
  if (IsDriveRoot(path)) {
    path = DriveRootInstallPath(path);
    view_->SetPathText(path);
  }
  // Queried again, without the remembered drive, since the space may have changed since the path
  // was typed.
  int64_t free_bytes = platform::GetDiskFreeSpace(base::FilePath(path));
  view_->SetFreeSpaceText(FreeSpaceText(free_bytes));
  if (!IsFreeSpaceEnough(free_bytes)) {
    view_->ShowMessage(kNotEnoughSpace);
    return;
  }
  view_->ShowInstallingView(true);
  events_("progress", "0");
  // On success "progress" "100" is sent by StartLauncher, after the window is destroyed.
  if (InstallIntoPath(path)) {
    view_->ShowStartButton();
    StartLauncher();
    return;
  }
  view_->ShowInstallingView(false);
  view_->ShowMessage(kInstallFailed);
  events_("failed", "installation failed");
}

bool MainDlgLogic::InstallIntoPath(const std::string& path) {
  if (path.empty())
    return false;
  if (NothingAt(path)) {
    platform::FileError error =
        platform::CreateDirectoryWithFileError(base::FilePath(path));
    if (error != platform::FILE_OK) {
      char text[128];
      // The same numeric error goes into both the user's message and the event text.
      snprintf(text, sizeof(text), "创建安装目录失败：%d", error);
      view_->ShowMessage(text);
      snprintf(text, sizeof(text),
               "Failed to create the installation directory:%d", error);
      events_("failed", text);
      return false;
    }
  }
  base::FilePath archive = GetInstallArchivePath();
  if (NothingAt(archive.value())) {
    view_->ShowMessage(kArchiveMissing);
    events_("failed", "Failed to obtain the installation file");
    return false;
  }
  // Only a result of 0 counts as success; anything else makes OnInstall show kInstallFailed.
  return ExtractArchive(archive, base::FilePath(path)) == 0;
}

void MainDlgLogic::StartLauncher() {
  // Read back from the view, which OnInstall has already set to the drive-root form when that
  // applied.
  base::FilePath program(WithTrailingSeparator(view_->GetPathText()) +
                         kLauncherExeName);
  // A failed start is not reported: setup closes all the same.
  platform::ShellExecuteRunAs(program,
                              {std::string("--") + kAutoStartDownloadSwitch});
  view_->DestroyWindow();
  events_("progress", "100");
}

}  // namespace installer
