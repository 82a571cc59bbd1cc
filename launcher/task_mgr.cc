#include "launcher/task_mgr.h"

#include "launcher/fetra_download_patchbag_task.h"
#include "launcher/fetra_download_task_minibag.h"
#include "launcher/install_state.h"

TaskMgr::TaskMgr(FetraProcessDelegate* delegate) : delegate_(delegate) {}

TaskMgr::~TaskMgr() = default;

void TaskMgr::Start() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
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
