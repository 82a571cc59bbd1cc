#ifndef FETRA_SRC_FETRA_DOWNLOADER_H_
#define FETRA_SRC_FETRA_DOWNLOADER_H_

#include <cstdint>
#include <string>

#include "components/downloader/cv_paxkit_fetra.h"

namespace fetra {

// The downloader driver: binds the download engine on first use and hands it
// commands; FetraDownloadCallback turns its reports into replies through the
// download state's delegate.

// The engine's interface, none until it is first bound.
extern CvPaxkitFetra::ICvPaxkitDownloadInterface* kFetraDownloadInst;

// The engine's queue-clear and cancel commands.
extern const char kDownloadQueueClearCommand[];
extern const char kDownloadCancelCommand[];

// Hands `command` to the engine, binding it on the first call.
void FetraDownloadInst(const std::string& command);
// Starts a composed request (nothing when it is empty or names no file).
void StartDownloadTask(const std::string& request, int32_t count);
// Clears the engine's queue, then cancels the running request.
void ClearDownloadTask();
void CancelDownloadTask();

// The engine's listener.
class FetraDownloadCallback : public CvPaxkitFetra::ICvPaxkitDownloadListener {
 public:
  constexpr FetraDownloadCallback() = default;

  void onProgress(const char* json) const override;
  void onFinish(const char* json, int reserved) const override;

  // The one listener of the process.
  static const FetraDownloadCallback* Get();
};

// The figures of one progress report, with `cap` the process's speed cap.
struct ProgressFigures {
  int32_t speed_mb = 0;
  float rest = 0;
};
int32_t SpeedInMegabytes(int32_t speed);
float SpeedCapFor(int32_t first_speed_mb);
ProgressFigures ComputeProgressFigures(float progress,
                                       int32_t speed,
                                       int64_t bytes,
                                       double cost,
                                       float cap);

// The figures of a local-check report: fraction checked and seconds left.
struct LocalCheckFigures {
  double fraction = 0;
  int32_t rest = 0;
};
LocalCheckFigures ComputeLocalCheckFigures(int64_t bytes, int64_t size);

}  // namespace fetra

#endif  // FETRA_SRC_FETRA_DOWNLOADER_H_
