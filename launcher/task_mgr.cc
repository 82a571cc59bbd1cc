#include "launcher/task_mgr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"

#include "launcher/fetra_download_task_minibag.h"
#include "launcher/fetra_download_task_patchbag.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/install_state.h"
#include "settings/settings_file.h"

namespace {

// Whether the certificate authority file of the settings, if one is named,
// is a regular file that can be read. Without it every download would fail
// its handshake and wait for ever.
bool CanReadCaFile(const std::string& ca_file) {
  if (ca_file.empty())
    return true;
  int fd = open(ca_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return ok;
}

}  // namespace

TaskMgr::TaskMgr(FetraProcessDelegate* delegate) : delegate_(delegate) {}

TaskMgr::~TaskMgr() = default;

void TaskMgr::Start() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const std::string ca_file = settings::CaFile();
  if (!CanReadCaFile(ca_file)) {
    LOG(ERROR) << "the certificate authority file " << ca_file
               << " ([common] ca_file) cannot be read; nothing is downloaded";
    delegate_->ReportFailure(LAUNCHER_FAILURE_CA_FILE,
                             u"无法读取证书文件 " + base::UTF8ToUTF16(ca_file));
    delegate_->RefreshGameState();
    return;
  }
  const int state = GetGameInstallState(4);
  if (state == kInstallStateNeedFullPackage)
    stage_ = DOWNLOAD_TYPE_FULL;
  else if (state == kInstallStatePatchPending)
    stage_ = DOWNLOAD_TYPE_PATCH;

  // A full-package task (kind 1) never matches its stage (5), so every
  // start in state 1 begins afresh; a patch task (kind 2, stage 2) is
  // reused with its figures.
  if (!task_ || task_->kind() != stage_) {
    std::unique_ptr<FetraDownloadTaskBase> task;
    if (state == kInstallStateNeedFullPackage)
      task = std::make_unique<FetraDownloadTaskMiniBag>(delegate_);
    else if (state == kInstallStatePatchPending)
      task = std::make_unique<FetraDownloadTaskPatchBag>(delegate_);
    if (task)
      task_ = std::move(task);
  }
  if (task_)
    task_->Start();
}

void TaskMgr::Stop() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  stage_ = DOWNLOAD_TYPE_NONE;
  if (task_)
    task_->Stop();
}

void TaskMgr::Tick() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (task_)
    task_->Tick();
}

std::u16string TaskMgr::GetCancelPrompt() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return task_ ? task_->GetCancelPrompt() : std::u16string();
}
