#ifndef COMPONENTS_DOWNLOADER_JOB_RUNNER_H_
#define COMPONENTS_DOWNLOADER_JOB_RUNNER_H_

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "components/downloader/handle_pool.h"
#include "components/downloader/job.h"

namespace cv_paxkit {

class DownloadEngine;

// The engine thread's work on one request. Its parts live in files of their
// own: the local check (job_local_check.cc), the slots and the loop
// (job_runner.cc), attempts (job_attempts.cc), ranges of large files
// (job_ranges.cc, over a RangeSplitter), retries (job_retries.cc, as the
// RetryPolicy rules) and the end of entries (job_completion.cc). Its time is
// the policy's clock.
class JobRunner {
 public:
  using Json = nlohmann::ordered_json;

  // `clock` (not owned) is the time of the request's retries and reports.
  JobRunner(DownloadEngine* engine, CURLM* multi, RetryClock* clock, Job* job);
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  void Run();

 private:
  bool Stopped() const;
  TimePoint Now() const { return job_->retries->Now(); }
  std::string EntryUrl(size_t index) const;
  void Report(bool progress, const Json& json);
  void FileError(const std::string& filepath, const std::string& error);
  void DiskReport(const std::string& filepath, int64_t size, int64_t bytes);
  void ReportProgress();
  void ReportEnd();

  // Finds files already complete on disk and the partial data of the rest.
  // False when the request was cancelled meanwhile.
  bool LocalCheck();

  // Slots.
  void Transfers();
  void StartDueRetries();
  void Refill();
  bool Begin(Transfer* t);
  // The next time the loop acts on without network activity: a retry that
  // is due, or an attempt that would have gone without data for too long.
  TimePoint NextDeadline() const;
  // How long to wait for network activity until `until`; `in_flight`
  // attempts run.
  int WaitMs(int in_flight, TimePoint until);
  void RemoveFinished();
  void Abort();

  // Attempts.
  // Makes the folder of `path` once per request.
  void MakeFolderOf(const std::string& path);
  bool OpenPart(Transfer* t);
  void ClosePart(Transfer* t);
  void StartAttempt(Transfer* t);
  void EndAttempt(Transfer* t);

  // Ranges of large files.
  bool StartSegment();
  void SegmentDone(Transfer* t);
  void EndSplit(size_t index, bool early);

  // Retries.
  void OnDone(Transfer* t, CURLcode result);
  void Retry(Transfer* t, FailureKind kind, const std::string& what);
  void EndQuietAttempts();

  // Completion.
  void Verify(Transfer* t);
  void VerifyWhole(Transfer* t);
  void Finish(Transfer* t, const std::string& error);
  // Reports the small files made since the last call.
  void ReportMadeFiles();

  DownloadEngine* const engine_;
  CURLM* const multi_;
  RetryClock* const clock_;
  Job* const job_;
  TimePoint last_report_;
  HandlePool handles_;
  // Folders known to exist: each is made once per request.
  std::unordered_set<std::string> folders_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_JOB_RUNNER_H_
