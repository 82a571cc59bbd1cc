/*
 * sendCommand may be called from any thread. It reads the text once and queues download requests
 * with increasing ids under mutex_. The engine thread started by Start takes the requests one at a
 * time in Run and hands each to a JobRunner on the shared multi handle. Cancelling works by id:
 * Report drops each report of the cancelled id, and every report once Stop has begun.
 * report_mutex_ keeps a delivery, a listener change and a cancel from overlapping.
 */
#include "components/downloader/download_engine.h"

#include <curl/curl.h>

#include <string>
#include <utility>

#include "base/threading/thread_start.h"
#include "components/downloader/job.h"
#include "components/downloader/job_reports.h"
#include "components/downloader/job_runner.h"

namespace cv_paxkit {

DownloadEngine::DownloadEngine(std::string ca_file, RetryClock* clock)
    : ca_file_(std::move(ca_file)), clock_(clock) {}

DownloadEngine::~DownloadEngine() {
  Stop();
}

bool DownloadEngine::Start() {
  multi_ = curl_multi_init();
  if (!multi_)
    return false;
  // Parallel transfers are parallel connections, also to an HTTP/2 server.
  curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
  thread_ = base::StartThread(&DownloadEngine::Run, this);
  return true;
}

void DownloadEngine::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  // With stopping_ set, IsCancelled is true for every id, so transfers still running report
  // nothing more.
  stopping_ = true;
  wake_.notify_all();
  if (multi_)
    curl_multi_wakeup(multi_);
  if (!thread_.joinable())
    return;
  // A thread cannot join itself. This branch leaves the multi handle in place.
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Stopped from inside a report (the process exits): the thread and its
    // transfers end with the process.
    thread_.detach();
    return;
  }
  thread_.join();
  // Cleanup runs only after the join, because the engine thread uses the handle until Run returns.
  curl_multi_cleanup(multi_);
  multi_ = nullptr;
}

void DownloadEngine::setDownloadListener(
    const CvPaxkitFetra::ICvPaxkitDownloadListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(report_mutex_);
  listener_ = listener;
}

int DownloadEngine::sendCommand(const char* json) {
  if (!json)
    return -1;
  // The JSON is parsed on the caller's thread; the engine thread only walks the parsed document.
  Command command = ReadCommand(json);
  const std::string method = command.method;
  // A text that does not even read as a command can only be a broken
  // download request: it is answered with a failed end report.
  if (method == "download" || method.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({next_id_++, std::move(command)});
    }
    wake_.notify_all();
    return 0;
  }
  if (method == "downloadqueueclear") {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only requests still waiting are dropped; the running one carries on and keeps reporting.
    queue_.clear();
    return 0;
  }
  if (method == "downloadcancel") {
    // Waits for a report being delivered; none of the request follows.
    std::lock_guard<std::recursive_mutex> report_lock(report_mutex_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only one cancelled id is kept. Ids only grow, so a cancel never touches a request queued
      // later.
      cancelled_id_ = running_id_.load();
    }
    if (multi_)
      curl_multi_wakeup(multi_);
    return 0;
  }
  return -1;
}

void DownloadEngine::Report(uint64_t job_id,
                            bool progress,
                            const std::string& json) {
  std::lock_guard<std::recursive_mutex> lock(report_mutex_);
  // This check runs under report_mutex_. Once a cancel has held that lock and set the id, no later
  // report of that request gets through.
  if (IsCancelled(job_id) || !listener_)
    return;
  if (progress)
    listener_->onProgress(json.c_str());
  else
    listener_->onFinish(json.c_str(), 0);
}

bool DownloadEngine::IsCancelled(uint64_t job_id) const {
  return stopping_.load() || cancelled_id_.load() == job_id;
}

void DownloadEngine::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (quit_)
        break;
      job.id = queue_.front().id;
      Command command = std::move(queue_.front().command);
      queue_.pop_front();
      // running_id_ is set while mutex_ is still held, so a cancel that arrives during parsing
      // already targets this request.
      running_id_ = job.id;
      lock.unlock();
      std::string error;
      // An unusable request gets only this failed end report, with count and failed both 0.
      if (!ParseDownloadRequest(command, &job.request, &error)) {
        nlohmann::ordered_json end = FileReport(kDownloadEnd);
        end["finished"] = false;
        end["error"] = error;
        end["count"] = 0;
        end["failed"] = 0;
        Report(job.id, false, DumpReport(end));
        continue;
      }
    }
    // The job runs outside mutex_, so commands keep being queued while it runs.
    RunJob(&job);
  }
}

void DownloadEngine::RunJob(Job* job) {
  JobRunner runner(this, static_cast<CURLM*>(multi_), clock_, job);
  runner.Run();
}

}  // namespace cv_paxkit
