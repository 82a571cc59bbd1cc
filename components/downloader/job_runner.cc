#include "components/downloader/job_runner.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

#include "components/downloader/download_engine.h"
#include "components/downloader/job_reports.h"
#include "components/downloader/transfer_callbacks.h"

namespace cv_paxkit {

namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(250);
constexpr auto kSpeedWindow = std::chrono::seconds(2);
// Threads that make small files: files of one folder are made one after
// another by the file system anyway.
constexpr size_t kFileThreads = 1;
// How long a small file that was made waits for its report at most while
// transfers run.
constexpr int kMadeFileWaitMs = 5;

}  // namespace

JobRunner::JobRunner(DownloadEngine* engine,
                     CURLM* multi,
                     RetryClock* clock,
                     Job* job)
    : engine_(engine), multi_(multi), clock_(clock), job_(job) {}

void JobRunner::Run() {
  job_->retries = std::make_unique<RetryPolicy>(clock_);
  Report(false, FileReport(kLocalCheck));
  std::error_code ec;
  std::filesystem::create_directories(job_->request.rootpath, ec);
  if (!LocalCheck() || Stopped())
    return;
  Report(false, FileReport(kRequestStart));
  job_->start = Now();
  size_t cores = std::max(1u, std::thread::hardware_concurrency());
  job_->writer = std::make_unique<ChunkWriter>(
      std::min(static_cast<size_t>(job_->request.threadnum), cores));
  job_->files = std::make_unique<SmallFileWriter>(kFileThreads);
  Transfers();
  if (Stopped())
    return;
  ReportProgress();
  ReportEnd();
}

bool JobRunner::Stopped() const {
  return engine_->IsCancelled(job_->id);
}

std::string JobRunner::EntryUrl(size_t index) const {
  return job_->request.rooturl +
         EscapeUrlPath(job_->work[index].entry.targeturl);
}

void JobRunner::Report(bool progress, const Json& json) {
  engine_->Report(job_->id, progress, DumpReport(json));
}

void JobRunner::FileError(const std::string& filepath,
                          const std::string& error) {
  Json report = FileReport(filepath);
  report["error"] = error;
  Report(false, report);
  ++job_->failed;
  if (job_->first_error.empty())
    job_->first_error = error;
}

void JobRunner::DiskReport(const std::string& filepath,
                           int64_t size,
                           int64_t bytes) {
  Json report = FileReport(filepath);
  report["via"] = "disk";
  report["size"] = size;
  report["bytes"] = bytes;
  Report(false, report);
  last_report_ = Now();
}

void JobRunner::ReportProgress() {
  TimePoint now = Now();
  last_report_ = now;
  job_->samples.emplace_back(now, job_->received);
  while (job_->samples.size() > 1 &&
         now - job_->samples.front().first > kSpeedWindow)
    job_->samples.pop_front();
  double speed = 0;
  double span =
      std::chrono::duration<double>(now - job_->samples.front().first).count();
  if (span > 0)
    speed = (job_->received - job_->samples.front().second) / span;
  double progress = 1.0;
  if (job_->size > 0)
    progress = std::min(1.0, static_cast<double>(job_->bytes) / job_->size);
  else if (!job_->transfers.empty() || !job_->pending.empty())
    progress = 0.0;
  Json report;
  report["progress"] = progress;
  report["speed"] = static_cast<int32_t>(std::min(speed, 2147483647.0));
  report["bytes"] = job_->bytes;
  report["size"] = job_->size;
  report["cost"] = std::chrono::duration<double>(now - job_->start).count();
  Report(true, report);
}

// Runs the entries: at most `threadnum` at a time, counting those that wait
// for a retry. A slot that frees up is refilled before the engine waits for
// network activity again.
void JobRunner::Transfers() {
  last_report_ = Now();
  job_->retries->Progressed();
  while (!job_->pending.empty() || !job_->transfers.empty() ||
         !job_->splits.empty() || job_->files->unreported() > 0) {
    if (Stopped()) {
      Abort();
      return;
    }
    StartDueRetries();
    Refill();
    int running = 0;
    curl_multi_perform(multi_, &running);
    bool ended = false;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE)
        continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      OnDone(t, msg->data.result);
      ended = true;
    }
    ReportMadeFiles();
    EndQuietAttempts();
    RemoveFinished();
    if (Now() - last_report_ >= kReportInterval)
      ReportProgress();
    if (ended)
      continue;  // Slots may have freed up: refill them first.
    if (!job_->transfers.empty()) {
      const TimePoint until = NextDeadline();
      int events = 0;
      const auto polled = std::chrono::steady_clock::now();
      curl_multi_poll(multi_, nullptr, 0, WaitMs(running, until), &events);
      if (running > 0 && events == 0)
        clock_->Quiet(until, std::chrono::steady_clock::now() - polled);
    } else if (job_->pending.empty() && job_->splits.empty())
      job_->files->WaitForOutcome();
  }
}

TimePoint JobRunner::NextDeadline() const {
  TimePoint until = TimePoint::max();
  for (const auto& t : job_->transfers) {
    if (t->job && t->waiting)
      until = std::min(until, t->retry_at);
    else if (t->job && t->attempt.easy)
      until = std::min(until, RetryPolicy::QuietDeadline(t->attempt.last_data));
  }
  return until;
}

// Until `until`, at most a tenth of a second (a little while for small files
// made meanwhile).
int JobRunner::WaitMs(int in_flight, TimePoint until) {
  const bool files = job_->files->unreported() > 0;
  const int most = files ? kMadeFileWaitMs : 100;
  if (until == TimePoint::max())
    return most;
  std::chrono::milliseconds wait;
  if (in_flight == 0 && !files) {
    // Only the time is awaited: a clock of simulated time lets it pass.
    wait = clock_->IdleUntil(until);
  } else {
    wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - Now());
  }
  return static_cast<int>(std::clamp<int64_t>(wait.count(), 0, most));
}

void JobRunner::StartDueRetries() {
  TimePoint now = Now();
  for (auto& t : job_->transfers) {
    if (t->job && t->waiting && now >= t->retry_at)
      StartAttempt(t.get());
  }
}

// Starts ranges of split entries, then pending entries, while fewer than
// `threadnum` transfers are running or waiting for a retry. The ranges of a
// large file may take more connections than that (kRangeConnections): how a
// file is fetched is the engine's own business, and servers often limit
// each connection.
void JobRunner::Refill() {
  const size_t max_active = static_cast<size_t>(job_->request.threadnum);
  const size_t max_ranges = std::max(max_active, kRangeConnections);
  size_t active = 0;
  for (auto& t : job_->transfers) {
    if (t->job)
      ++active;
  }
  while (active < max_ranges && StartSegment())
    ++active;
  while (active < max_active && !job_->pending.empty()) {
    auto t = std::make_unique<Transfer>();
    t->job = job_;
    t->index = job_->pending.front();
    t->url = EntryUrl(t->index);
    job_->pending.pop_front();
    Transfer* raw = t.get();
    job_->transfers.push_back(std::move(t));
    if (Begin(raw))
      ++active;
  }
}

// Starts the first attempt. False when the entry failed or completed at once.
bool JobRunner::Begin(Transfer* t) {
  EntryWork& w = job_->work[t->index];
  t->offset = w.resume;
  const int64_t size = w.entry.expected_size;
  if (!w.entry.is_part && job_->request.threadnum > 1 &&
      size - t->offset > kSplitThreshold) {
    t->mode = TransferMode::kProbe;
  } else if (!w.entry.is_part && t->offset == 0 && size >= 0 &&
             size <= kSmallEntry) {
    t->mode = TransferMode::kWhole;
  }
  if (t->mode != TransferMode::kWhole && !OpenPart(t))
    return false;
  if (w.entry.expected_size == 0 ||
      (w.entry.expected_size > 0 && t->offset == w.entry.expected_size)) {
    Verify(t);
    return false;
  }
  StartAttempt(t);
  return t->job != nullptr;
}

void JobRunner::RemoveFinished() {
  auto& list = job_->transfers;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const std::unique_ptr<Transfer>& t) {
                              return t->job == nullptr;
                            }),
             list.end());
}

// Drops every transfer without reports, keeping partial data.
void JobRunner::Abort() {
  for (auto& t : job_->transfers) {
    EndAttempt(t.get());
    if (t->stream.fd >= 0) {
      SettleTransfer(t.get());
      ClosePart(t.get());
    }
  }
  job_->transfers.clear();
  while (!job_->splits.empty())
    EndSplit(job_->splits.back(), true);
}

}  // namespace cv_paxkit
