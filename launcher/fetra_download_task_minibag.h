#ifndef LAUNCHER_FETRA_DOWNLOAD_TASK_MINIBAG_H_
#define LAUNCHER_FETRA_DOWNLOAD_TASK_MINIBAG_H_

#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "launcher/fetra_download_task_base.h"
#include "launcher/task_delegate.h"

class UnZipFullProcessHost;

// Brings the whole game package onto the machine: the download worker
// fetches it into "temp_download" (first half of the bar, step 1 of 2), the
// unzip worker unpacks it into the launcher's directory (second half, step 2
// of 2), then "Finish" goes into state.data, the task waits until the
// install state reads 2 or 3, removes the download directory and has the
// main window re-evaluate the state. UI thread only.
class FetraDownloadTaskMiniBag : public FetraDownloadTaskBase,
                                 public TaskDelegate {
 public:
  // Ticks after the unpacking completed within which the install state must
  // read 2 or 3.
  static constexpr int kSettleTicks = 60;

  explicit FetraDownloadTaskMiniBag(FetraProcessDelegate* delegate);
  ~FetraDownloadTaskMiniBag() override;

  // FetraDownloadTaskBase:
  void Start() override;
  void Stop() override;
  void OnFetrDownloadProgressInfo(const FetraProgressInfo& info) override;
  void OnFetrDownloadFinishInfo(int code, const std::u16string& text) override;
  void OnFetrDownloadOutputInfo(int code, const std::u16string& text) override;
  void Tick() override;
  std::u16string GetCancelPrompt() override;

  // TaskDelegate:
  void OnUnZipProgressInfo(float progress) override;
  void OnUnZipOutputInfo(int code, const std::u16string& text) override;

  void BeginInstall();
  void StartInstall();
  void QuitInstall();

  bool installing() const { return installing_; }

 private:
  // The start and quit events carry 100 only once the whole package is
  // there: a whole-number quotient of the two figures.
  float WholeDownloadPercent() const;
  // After an unpacking failure: ends the install and has the window show
  // the install state's start button again.
  void EndFailedInstall();

  float unzip_progress_ = 0;
  bool installing_ = false;
  int settle_ticks_ = 0;
  std::unique_ptr<UnZipFullProcessHost> unzip_host_;
  base::WeakPtrFactory<FetraDownloadTaskMiniBag> weak_factory_{this};
};

#endif  // LAUNCHER_FETRA_DOWNLOAD_TASK_MINIBAG_H_
