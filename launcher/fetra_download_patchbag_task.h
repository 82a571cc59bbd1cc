#ifndef LAUNCHER_FETRA_DOWNLOAD_PATCHBAG_TASK_H_
#define LAUNCHER_FETRA_DOWNLOAD_PATCHBAG_TASK_H_

#include <memory>
#include <string>

#include "base/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/weak_ptr.h"
#include "base/single_thread_task_runner.h"
#include "base/threading/thread.h"
#include "base/threading/thread_checker.h"
#include "launcher/exe_patch_callback.h"
#include "launcher/fetra_download_task_base.h"

// Brings an installed game up to date: the download worker fetches the
// pending patch files into the game's "download" directory (first half of
// the bar), then the patches are applied one after the other on the
// "UnpackPatchProcess" thread (second half), and the main window
// re-evaluates the install state. Everything but ApplyPatches and
// OnPatchMessage runs on the UI thread; those two reach the delegate only
// through tasks posted to the UI thread.
class FetraDownloadTaskPatchBag : public FetraDownloadTaskBase,
                                  public ExePatchCallbackInterface {
 public:
  explicit FetraDownloadTaskPatchBag(FetraProcessDelegate* delegate);
  ~FetraDownloadTaskPatchBag() override;

  // FetraDownloadTaskBase:
  void Start() override;
  void Stop() override;
  void OnFetrDownloadProgressInfo(const FetraProgressInfo& info) override;
  void OnFetrDownloadFinishInfo(int code, const std::u16string& text) override;
  void OnFetrDownloadOutputInfo(int code, const std::u16string& text) override;
  std::u16string GetCancelPrompt() override;

  // ExePatchCallbackInterface (patch thread):
  void OnPatchMessage(int level, const std::u16string& text) override;

  void RunPatchTask();

 private:
  // Runs on the patch thread.
  void ApplyPatches();
  // Posts a delegate call from the patch thread to the UI thread. Calls
  // still queued when the task goes are dropped: the window they would
  // reach may be going with it.
  void PostToUi(base::OnceClosure call);
  void RunOnUi(base::OnceClosure call) { std::move(call).Run(); }

  base::scoped_refptr<base::SingleThreadTaskRunner> ui_task_runner_;
  std::unique_ptr<base::Thread> patch_thread_;
  // Taken on the UI thread before the patch thread starts; only copied there.
  base::WeakPtr<FetraDownloadTaskPatchBag> ui_weak_;
  // Whether the patch being applied has reported its failure; patch thread
  // only.
  bool failure_reported_ = false;
  // Bound to the patch thread when it starts.
  THREAD_CHECKER(patch_thread_checker_);
  base::WeakPtrFactory<FetraDownloadTaskPatchBag> weak_factory_{this};
};

#endif  // LAUNCHER_FETRA_DOWNLOAD_PATCHBAG_TASK_H_
