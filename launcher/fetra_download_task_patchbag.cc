#include "launcher/fetra_download_task_patchbag.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/bind.h"
#include "base/files/file_util.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/thread_task_runner_handle.h"
#include "launcher/fetra_process_delegate.h"
#include "launcher/install_paths.h"
#include "launcher/patch_applier.h"
#include "launcher/update_config.h"
#include "platform/code_page.h"

namespace {

constexpr char16_t kSkinInstall[] = u"skin_btn_start_install";

// The version file as it is before a patch: its bytes, or none when there
// is no such file.
std::optional<std::string> ReadVersionFile() {
  std::string bytes;
  if (!base::PathExists(GetVersionIniPath()) ||
      !base::ReadFileToString(GetVersionIniPath(), &bytes)) {
    return std::nullopt;
  }
  return bytes;
}

// Puts the version file back as it was before a patch that failed, so that
// the installed version stays the last one applied whole and the failed
// one stays pending. A file the patch did not change is not written.
void RestoreVersionFile(const std::optional<std::string>& before) {
  if (ReadVersionFile() == before)
    return;
  const base::FilePath path = GetVersionIniPath();
  bool restored = false;
  if (before) {
    // Written beside it and moved into place: a disk that is full leaves
    // the file as the patch left it, never empty.
    const base::FilePath fresh = path.AddExtension(".restore");
    restored = base::WriteFile(fresh, *before) && base::Move(fresh, path);
    if (!restored)
      base::DeleteFile(fresh);
  } else {
    restored = base::DeleteFile(path);
  }
  if (!restored)
    LOG(ERROR) << "cannot restore " << path.value();
}

}  // namespace

FetraDownloadTaskPatchBag::FetraDownloadTaskPatchBag(
    FetraProcessDelegate* delegate)
    : FetraDownloadTaskBase(delegate, TASK_KIND_PATCH_BAG),
      ui_task_runner_(base::ThreadTaskRunnerHandle::Get()) {}

FetraDownloadTaskPatchBag::~FetraDownloadTaskPatchBag() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // The patch thread finishes the work already posted to it before the task
  // goes.
  if (patch_thread_)
    patch_thread_->Stop();
}

void FetraDownloadTaskPatchBag::Start() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  LaunchFetraProcess();
  set_local_check(false);

  FetraDownloadParams params;
  params.root_path = base::UTF16ToUTF8(GetPatchDownloadDir());
  params.thread_num = std::string(1, '\x04');
  params.versions = GetPendingPatchVersions(false);
  params.download_type = DOWNLOAD_TYPE_PATCH;
  params.log_open = false;
  params.use_https = true;
  params.split_parts = false;
  RegisterAndStartDownload(std::move(params));

  delegate()->SetProgressRange(0, 0.5f);
  delegate()->SetStartButton(u"更新", false, kSkinInstall);
  delegate()->SetProgressText(std::u16string());
}

void FetraDownloadTaskPatchBag::Stop() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Unlike the full-package task, `running` stays set: a later loss of the
  // worker still restarts the patch download.
  SendStopDownload();
  delegate()->SetProgress(0, false, 0.1f);
  delegate()->SetStartButton(u"更新", true, kSkinInstall);
  delegate()->SetProgressText(u"已暂停");
}

void FetraDownloadTaskPatchBag::OnFetrDownloadProgressInfo(
    const FetraProgressInfo& info) {
  ShowProgress(info, "正在下载文件 %d%%（%dMB/s） 预计剩余时间：%d分钟",
               "正在下载文件 %d%%（%dMB/s） 预计剩余时间：%d秒",
               "正在下载文件 %d%%（%dMB/s）");
}

void FetraDownloadTaskPatchBag::OnFetrDownloadFinishInfo(
    int code,
    const std::u16string& text) {
  if (code == FETRA_FINISH_DONE) {
    delegate()->SetProgressText(u"下载完成");
    delegate()->SetStartButton(u"下载完成", false, kSkinInstall);
    delegate()->SetDelayedProgressText(-1, std::u16string());
    delegate()->ShowDownloadTips(false);
    RunPatchTask();
  } else {
    ShowFinishFailure(code, text);
  }
  FetraDownloadTaskBase::OnFetrDownloadFinishInfo(code, text);
}

void FetraDownloadTaskPatchBag::OnFetrDownloadOutputInfo(
    int code,
    const std::u16string& text) {
  HandleOutputInfo(code, text);
}

std::u16string FetraDownloadTaskPatchBag::GetCancelPrompt() {
  return u"预计还有%d分钟更新完成，确定要取消下载吗？";
}

void FetraDownloadTaskPatchBag::RunPatchTask() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  StopFetraProcess();
  delegate()->ShowDownloadTips(false);
  delegate()->SetStartButton(u"更新", false, kSkinInstall);
  if (patch_thread_)
    patch_thread_->Stop();
  patch_thread_ = std::make_unique<base::Thread>("UnpackPatchProcess");
  ui_weak_ = weak_factory_.GetWeakPtr();
  DETACH_FROM_THREAD(patch_thread_checker_);
  patch_thread_->Start();
  // The thread is owned by this task and stopped before it goes.
  patch_thread_->task_runner()->PostTask(
      FROM_HERE, base::BindOnce(&FetraDownloadTaskPatchBag::ApplyPatches,
                                base::Unretained(this)));
}

void FetraDownloadTaskPatchBag::PostToUi(base::OnceClosure call) {
  ui_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&FetraDownloadTaskPatchBag::RunOnUi, ui_weak_,
                                std::move(call)));
}

void FetraDownloadTaskPatchBag::ApplyPatches() {
  DCHECK_CALLED_ON_VALID_THREAD(patch_thread_checker_);
  // The calls reach the delegate on the UI thread in the order they are
  // posted, while this task lives.
  FetraProcessDelegate* ui = delegate();
  auto post = [this](base::OnceClosure call) { PostToUi(std::move(call)); };

  const std::vector<std::string> versions = GetPendingPatchVersions(true);
  const std::string download_dir = platform::UTF16ToAnsi(GetPatchDownloadDir());
  const std::string root =
      platform::UTF16ToAnsi(GetGameRootDir().AsUTF16Unsafe()) + "/";
  const size_t n = versions.size();
  const float step = n ? 0.5f / static_cast<float>(n) : 0;
  for (size_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    const float fn = static_cast<float>(n);
    post(base::BindOnce(&FetraProcessDelegate::SetProgressRange,
                        base::Unretained(ui), 0.5f + fi * step,
                        0.5f + (fi + 1) * step));
    post(base::BindOnce(&FetraProcessDelegate::SetProgress,
                        base::Unretained(ui), 0.0f, false, 0.1f));
    post(base::BindOnce(&FetraProcessDelegate::SetProgress,
                        base::Unretained(ui), fi / fn, true,
                        (fi + 1) / fn - 0.1f));
    post(base::BindOnce(&FetraProcessDelegate::AnimateProgress,
                        base::Unretained(ui), 300));
    const std::string& v = versions[i];
    failure_reported_ = false;
    const std::optional<std::string> version_file = ReadVersionFile();
    if (!ApplyPatchFile("patch" + v + ".rz2", PackVersion(v), download_dir,
                        root, this)) {
      // Each patch needs the ones before it whole: the set stops here, and
      // the next start downloads and applies this version again.
      RestoreVersionFile(version_file);
      LOG(WARNING) << "patch " << v << " failed; the later patches wait";
      break;
    }
    post(base::BindOnce(&FetraProcessDelegate::SetProgress,
                        base::Unretained(ui), (fi + 1) / fn, false, 0.1f));
  }
  RefreshUpdateCaches();
  post(base::BindOnce(&FetraProcessDelegate::RefreshGameState,
                      base::Unretained(ui)));
}

void FetraDownloadTaskPatchBag::OnPatchMessage(int level,
                                               const std::u16string& text) {
  DCHECK_CALLED_ON_VALID_THREAD(patch_thread_checker_);
  FetraProcessDelegate* ui = delegate();
  PostToUi(base::BindOnce(&FetraProcessDelegate::SetProgressText,
                          base::Unretained(ui), text));
  // The applier reports one failed record at level 2 twice (its own error,
  // then the failure of the record); the player is told once per patch.
  if (level == kError && !failure_reported_) {
    failure_reported_ = true;
    PostToUi(base::BindOnce(
        &FetraProcessDelegate::ReportFailure, base::Unretained(ui),
        static_cast<int>(LAUNCHER_FAILURE_PATCH), std::u16string(u"更新失败")));
  }
}
