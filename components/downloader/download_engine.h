#ifndef COMPONENTS_DOWNLOADER_DOWNLOAD_ENGINE_H_
#define COMPONENTS_DOWNLOADER_DOWNLOAD_ENGINE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "components/downloader/cv_paxkit_fetra.h"
#include "components/downloader/download_request_parser.h"
#include "components/downloader/retry_policy.h"

namespace cv_paxkit {

struct Job;

// The download engine behind CvPaxkitFetra.dll: one thread of its own runs
// requests one after another over libcurl's multi interface and delivers the
// reports to the listener. See cv_paxkit_fetra.h for commands and reports.
class DownloadEngine final : public CvPaxkitFetra::ICvPaxkitDownloadInterface {
 public:
  // `ca_file` is passed to every transfer when not empty. Retries are timed
  // by `clock` (not owned; it outlives the engine).
  explicit DownloadEngine(std::string ca_file,
                          RetryClock* clock = RetryClock::Steady());
  ~DownloadEngine();
  DownloadEngine(const DownloadEngine&) = delete;
  DownloadEngine& operator=(const DownloadEngine&) = delete;

  // Starts the engine thread; false when libcurl cannot be set up.
  bool Start();
  // Stops the engine thread; running transfers are dropped without reports.
  void Stop();

  // CvPaxkitFetra::ICvPaxkitDownloadInterface:
  void setDownloadListener(
      const CvPaxkitFetra::ICvPaxkitDownloadListener* listener) override;
  int sendCommand(const char* json) override;

  // Used by the engine thread's helpers.
  const std::string& ca_file() const { return ca_file_; }
  // Delivers a report of request `job_id` unless that request was cancelled.
  void Report(uint64_t job_id, bool progress, const std::string& json);
  bool IsCancelled(uint64_t job_id) const;

 private:
  struct Pending {
    uint64_t id;
    Command command;
  };

  void Run();
  void RunJob(Job* job);

  const std::string ca_file_;
  RetryClock* const clock_;
  // The libcurl multi handle (CURLM*). Owned; used on the engine thread (and
  // wakeup).
  void* multi_ = nullptr;
  std::thread thread_;

  // Guards the queue and the quit flag.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> queue_;
  bool quit_ = false;
  uint64_t next_id_ = 1;

  // Held while a report is delivered, so that a cancel that returned has no
  // report of the cancelled request behind it. Recursive: the listener may
  // send commands from inside a report.
  std::recursive_mutex report_mutex_;
  const CvPaxkitFetra::ICvPaxkitDownloadListener* listener_ = nullptr;
  std::atomic<uint64_t> running_id_{0};
  std::atomic<uint64_t> cancelled_id_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_DOWNLOAD_ENGINE_H_
