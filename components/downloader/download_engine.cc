#include "components/downloader/download_engine.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "base/threading/alt_signal_stack.h"
#include "components/downloader/chunk_writer.h"
#include "components/downloader/download_request_parser.h"
#include "components/downloader/md5_hasher.h"
#include "components/downloader/prefix_hasher.h"
#include "net/tls_policy.h"

namespace cv_paxkit {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kMaxTries = 5;  // The first attempt and four retries.
constexpr auto kFirstBackoff = std::chrono::milliseconds(500);
constexpr auto kReportInterval = std::chrono::milliseconds(250);
constexpr auto kSpeedWindow = std::chrono::seconds(2);
// Data is handed to the writer in chunks of at least this size; a chunk
// never grows past twice as much (curl delivers at most 512 KiB at once).
constexpr size_t kWriteBufferSize = 1 << 20;
// A whole file larger than this is fetched as several byte ranges at once
// when the server answers ranges, so that a limit on each connection does
// not limit the file.
constexpr int64_t kSplitThreshold = 16 << 20;
constexpr int64_t kSegmentSize = 4 << 20;
// A range starts only while it ends at most this far past the complete
// prefix on disk: it bounds what a resume fetches again.
constexpr int64_t kMaxAhead = 64 << 20;

const char kLocalCheck[] = "__DOWNLOAD_LOCAL_CHECK__";
const char kRequestStart[] = "__DOWNLOAD_REQUEST_START__";
const char kDownloadEnd[] = "__DOWNLOAD_END__";

std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json FileReport(const std::string& filepath) {
  Json report;
  report["filepath"] = filepath;
  return report;
}

bool IsTransient(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A whole file fetched as several byte ranges at once. The ranges are written
// at their offsets into the ".part" file; the complete prefix is hashed in
// order by `hasher`. What a later run resumes is that prefix: the file is cut
// back to it when the entry stops early.
struct Split {
  struct Segment {
    int64_t first = 0;
    int64_t last = 0;  // Past the end.
    bool done = false;
  };
  std::vector<Segment> segments;  // In file order.
  size_t next = 0;                // First segment not started.
  size_t first_open = 0;          // First segment not done.
  int64_t prefix = 0;             // Complete bytes from the file's start.
  std::unique_ptr<PrefixHasher> hasher;
};

// One entry of the running request.
struct EntryWork {
  DownloadEntry entry;
  std::string path;       // Destination.
  std::string part_path;  // Partial data, renamed to `path` when verified.
  int64_t resume = 0;     // Bytes of `part_path` already fed to `md5`.
  std::unique_ptr<Md5Hasher> md5;
  std::unique_ptr<Split> split;  // Set while fetched in ranges.
};

// One entry being fetched, across its attempts.
struct Transfer {
  Job* job = nullptr;  // Null once the entry is finished.
  size_t index = 0;
  CURL* easy = nullptr;  // Owned; the current attempt.
  // The ".part" file and the entry's hasher, fed by the job's writer.
  ChunkWriter::Stream stream;
  int64_t offset = 0;      // Bytes of the entry received (on disk + buffered);
                           // for a segment, the file offset reached.
  int64_t high_water = 0;  // Largest `offset` any attempt reached.
  int64_t want_start = 0;  // Remote offset asked for by the attempt.
  bool ranged = false;
  // The first request of a large whole file asks for its first range only:
  // a 206 answer splits the file, a 200 answer is the whole file.
  bool probe = false;
  // One range [segment_first, segment_last) of a split entry.
  bool segment = false;
  size_t segment_index = 0;
  int64_t segment_first = 0;
  int64_t segment_last = 0;
  bool checked = false;  // Status of the attempt looked at.
  int64_t content_range_start = -1;
  std::string buffer;
  std::string fatal;  // Set by a callback that aborted the attempt.
  int tries = 0;
  bool waiting = false;
  Clock::time_point retry_at;
  std::string url;
  char error_text[CURL_ERROR_SIZE] = {};
};

struct Job {
  uint64_t id = 0;
  DownloadRequest request;
  std::vector<EntryWork> work;
  std::deque<size_t> pending;
  std::vector<size_t> splits;  // Entries fetched in ranges.
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::unique_ptr<ChunkWriter> writer;
  int64_t size = 0;      // Bytes of all entries being fetched.
  int64_t bytes = 0;     // Of those, on disk or buffered.
  int64_t received = 0;  // Over the network in this run.
  int failed = 0;
  std::string first_error;
  Clock::time_point start;
  std::deque<std::pair<Clock::time_point, int64_t>> samples;
};

namespace {

struct TransferOps {
  // Hands the buffered data to the writer. False when a write failed.
  static bool Flush(Transfer* t) {
    if (t->buffer.empty())
      return true;
    std::string chunk = t->job->writer->TakeBuffer(2 * kWriteBufferSize);
    chunk.swap(t->buffer);
    return t->job->writer->Write(&t->stream, std::move(chunk));
  }

  // Writes out everything received. Returns 0 or the errno of a failed write.
  // The rest of the buffer (less than a chunk) is hashed and written here:
  // for a small file, that is the whole file, and a trip through the writer
  // threads would cost far more than the work.
  static int Settle(Transfer* t) {
    int error = t->job->writer->WriteNow(&t->stream, t->buffer);
    t->buffer.clear();
    return error;
  }

  static std::string WriteError(Transfer* t, int error) {
    return "cannot write " + t->job->work[t->index].part_path + ": " +
           std::strerror(error);
  }

  // Forgets the partial data: the entry starts again from its first byte.
  static void RestartFromZero(Transfer* t) {
    EntryWork& w = t->job->work[t->index];
    t->buffer.clear();
    t->job->writer->Drain(&t->stream);
    t->job->bytes -= t->offset;
    t->offset = 0;
    w.md5->Reset();
    if (ftruncate(t->stream.fd, 0) != 0 ||
        lseek(t->stream.fd, 0, SEEK_SET) != 0)
      t->fatal = WriteError(t, errno);
  }

  // The server answers ranges: the probe becomes the first range of the
  // entry, and the rest of the file is cut into ranges of its own.
  static void SplitEntry(Transfer* t) {
    EntryWork& w = t->job->work[t->index];
    const int64_t size = w.entry.expected_size;
    auto split = std::make_unique<Split>();
    t->probe = false;
    t->segment = true;
    t->segment_index = 0;
    t->segment_first = t->offset;
    t->segment_last = std::min(size, t->offset + kSegmentSize);
    split->segments.push_back({t->segment_first, t->segment_last, false});
    for (int64_t at = t->segment_last; at < size; at += kSegmentSize)
      split->segments.push_back({at, std::min(size, at + kSegmentSize), false});
    split->next = 1;
    split->prefix = t->offset;
    split->hasher =
        std::make_unique<PrefixHasher>(w.part_path, t->offset, w.md5.get());
    w.split = std::move(split);
    t->job->splits.push_back(t->index);
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      t->content_range_start = -1;
    } else if (line.size() > 14 &&
               strncasecmp(line.c_str(), "content-range:", 14) == 0) {
      size_t bytes = line.find("bytes ");
      if (bytes != std::string::npos)
        t->content_range_start =
            std::strtoll(line.c_str() + bytes + 6, nullptr, 10);
    }
    return size * count;
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    EntryWork& w = t->job->work[t->index];
    size_t length = size * count;
    if (!t->checked) {
      t->checked = true;
      long status = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
      if (t->ranged && status == 206 &&
          t->content_range_start != t->want_start) {
        t->fatal = "server answered another byte range for " + t->url;
        return 0;
      }
      if (t->ranged && status == 200) {
        if (w.entry.is_part || t->segment) {
          t->fatal = "server ignored the byte range for " + t->url;
          return 0;
        }
        // The server sends the whole file: one connection fetches it.
        t->probe = false;
        t->stream.md5 = w.md5.get();
        RestartFromZero(t);
        if (!t->fatal.empty())
          return 0;
      }
      if (t->probe && status == 206)
        SplitEntry(t);
    }
    int64_t expected = t->segment ? t->segment_last : w.entry.expected_size;
    if (expected >= 0 && t->offset + static_cast<int64_t>(length) > expected) {
      t->fatal = "server sent more than " + std::to_string(expected) +
                 " bytes for " + t->url;
      return 0;
    }
    // A range takes a handled chunk's buffer rather than growing one of its
    // own: the ranges of a large file come one after another.
    if (t->segment && t->buffer.empty() &&
        t->buffer.capacity() < kWriteBufferSize)
      t->buffer = t->job->writer->TakeBuffer(2 * kWriteBufferSize);
    t->buffer.append(data, length);
    t->offset += static_cast<int64_t>(length);
    t->job->bytes += static_cast<int64_t>(length);
    t->job->received += static_cast<int64_t>(length);
    if (t->buffer.size() >= kWriteBufferSize && !Flush(t)) {
      t->fatal = WriteError(t, t->job->writer->Drain(&t->stream));
      return 0;
    }
    return length;
  }
};

}  // namespace

DownloadEngine::DownloadEngine(std::string ca_file)
    : ca_file_(std::move(ca_file)) {}

DownloadEngine::~DownloadEngine() {
  Stop();
}

bool DownloadEngine::Start() {
  multi_ = curl_multi_init();
  if (!multi_)
    return false;
  // Parallel transfers are parallel connections, also to an HTTP/2 server.
  curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
  thread_ = std::thread(&DownloadEngine::Run, this);
  return true;
}

void DownloadEngine::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  stopping_ = true;
  wake_.notify_all();
  if (multi_)
    curl_multi_wakeup(multi_);
  if (!thread_.joinable())
    return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Stopped from inside a report (the process exits): the thread and its
    // transfers end with the process.
    thread_.detach();
    return;
  }
  thread_.join();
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
  std::string text(json);
  std::string method = CommandMethod(text);
  // A text that does not even read as a command can only be a broken
  // download request: it is answered with a failed end report.
  if (method == "download" || method.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({next_id_++, std::move(text)});
    }
    wake_.notify_all();
    return 0;
  }
  if (method == "downloadqueueclear") {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    return 0;
  }
  if (method == "downloadcancel") {
    // Waits for a report being delivered; none of the request follows.
    std::lock_guard<std::recursive_mutex> report_lock(report_mutex_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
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
  base::ScopedAltSignalStack signal_stack;  // Crashes here are reported.
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (quit_)
        break;
      job.id = queue_.front().id;
      std::string text = std::move(queue_.front().json);
      queue_.pop_front();
      running_id_ = job.id;
      lock.unlock();
      std::string error;
      if (!ParseDownloadRequest(text, &job.request, &error)) {
        Json end = FileReport(kDownloadEnd);
        end["finished"] = false;
        end["error"] = error;
        end["count"] = 0;
        end["failed"] = 0;
        Report(job.id, false, Dump(end));
        continue;
      }
    }
    RunJob(&job);
  }
}

namespace {

// The engine thread's work on one request.
class JobRunner {
 public:
  JobRunner(DownloadEngine* engine, CURLM* multi, Job* job)
      : engine_(engine), multi_(multi), job_(job) {}

  void Run() {
    Report(false, FileReport(kLocalCheck));
    std::error_code ec;
    std::filesystem::create_directories(job_->request.rootpath, ec);
    if (!LocalCheck() || Stopped())
      return;
    Report(false, FileReport(kRequestStart));
    job_->start = Clock::now();
    size_t cores = std::max(1u, std::thread::hardware_concurrency());
    job_->writer = std::make_unique<ChunkWriter>(
        std::min(static_cast<size_t>(job_->request.threadnum), cores));
    Transfers();
    if (Stopped())
      return;
    ReportProgress();
    Json end = FileReport(kDownloadEnd);
    int count = static_cast<int>(job_->work.size());
    end["finished"] = job_->failed == 0;
    if (job_->failed == 0)
      end["error"] = "";
    else if (job_->failed == 1)
      end["error"] = job_->first_error;
    else
      end["error"] = std::to_string(job_->failed) + " of " +
                     std::to_string(count) +
                     " files failed, first: " + job_->first_error;
    end["count"] = count;
    end["failed"] = job_->failed;
    Report(false, end);
  }

 private:
  bool Stopped() const { return engine_->IsCancelled(job_->id); }

  void Report(bool progress, const Json& json) {
    engine_->Report(job_->id, progress, Dump(json));
  }

  void FileError(const std::string& filepath, const std::string& error) {
    Json report = FileReport(filepath);
    report["error"] = error;
    Report(false, report);
    ++job_->failed;
    if (job_->first_error.empty())
      job_->first_error = error;
  }

  void DiskReport(const std::string& filepath, int64_t size, int64_t bytes) {
    Json report = FileReport(filepath);
    report["via"] = "disk";
    report["size"] = size;
    report["bytes"] = bytes;
    Report(false, report);
    last_report_ = Clock::now();
  }

  // Finds files already complete on disk and the partial data of the rest.
  // False when the request was cancelled meanwhile.
  bool LocalCheck() {
    int64_t total = 0;
    for (const DownloadEntry& e : job_->request.entries)
      total += std::max<int64_t>(e.expected_size, 0);
    int64_t checked = 0;
    std::set<std::string> seen;
    last_report_ = Clock::now();
    auto hashed = [&](int64_t base) {
      return [this, base, total](int64_t n) {
        if (Clock::now() - last_report_ >= kReportInterval)
          DiskReport("", total, base + n);
        return !Stopped();
      };
    };
    for (const DownloadEntry& entry : job_->request.entries) {
      EntryWork w;
      w.entry = entry;
      std::string error = entry.error;
      if (error.empty())
        ResolveEntryPath(job_->request.rootpath, entry.filepath, &w.path,
                         &error);
      if (error.empty() && !seen.insert(w.path).second)
        error = "duplicate file path in request: " + entry.filepath;
      const int64_t expected = entry.expected_size;
      if (!error.empty()) {
        FileError(entry.filepath, error);
        checked += std::max<int64_t>(expected, 0);
        job_->work.push_back(std::move(w));
        continue;
      }
      w.part_path = w.path + ".part";
      w.md5 = std::make_unique<Md5Hasher>();
      struct stat st;
      bool done = false;
      if (stat(w.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (expected < 0 || st.st_size == expected) {
          int64_t n = HashFile(w.path, -1, w.md5.get(), hashed(checked));
          if (Stopped())
            return false;
          done = n >= 0 && SameDigest(w.md5->FinishHex(), entry.hash);
        }
        if (done)
          unlink(w.part_path.c_str());  // A stale partial copy.
        else
          unlink(w.path.c_str());
        w.md5->Reset();
      }
      if (!done && stat(w.part_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (expected >= 0 && st.st_size > expected) {
          unlink(w.part_path.c_str());
        } else {
          int64_t n =
              HashFile(w.part_path, st.st_size, w.md5.get(), hashed(checked));
          if (Stopped())
            return false;
          if (n < 0) {
            w.md5->Reset();
            unlink(w.part_path.c_str());
          } else if (n == expected) {
            done = SameDigest(w.md5->FinishHex(), entry.hash) &&
                   rename(w.part_path.c_str(), w.path.c_str()) == 0;
            if (!done)
              unlink(w.part_path.c_str());
          } else {
            w.resume = n;
          }
        }
      }
      if (done) {
        checked += expected >= 0 ? expected : static_cast<int64_t>(st.st_size);
        DiskReport(entry.filepath, total, checked);
      } else {
        checked += std::max<int64_t>(expected, 0);
        job_->pending.push_back(job_->work.size());
        job_->size += std::max<int64_t>(expected, w.resume);
        job_->bytes += w.resume;
        if (Clock::now() - last_report_ >= kReportInterval)
          DiskReport("", total, checked);
      }
      job_->work.push_back(std::move(w));
      if (Stopped())
        return false;
    }
    return true;
  }

  // Runs the entries: at most `threadnum` at a time, counting those that
  // wait for a retry. A slot that frees up is refilled before the engine
  // waits for network activity again.
  void Transfers() {
    last_report_ = Clock::now();
    while (!job_->pending.empty() || !job_->transfers.empty() ||
           !job_->splits.empty()) {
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
      RemoveFinished();
      if (Clock::now() - last_report_ >= kReportInterval)
        ReportProgress();
      if (ended)
        continue;  // Slots may have freed up: refill them first.
      int timeout_ms = 100;
      for (auto& t : job_->transfers) {
        if (t->job && t->waiting) {
          auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
              t->retry_at - Clock::now());
          timeout_ms =
              std::clamp(static_cast<int>(wait.count()), 0, timeout_ms);
        }
      }
      if (!job_->transfers.empty())
        curl_multi_poll(multi_, nullptr, 0, timeout_ms, nullptr);
    }
  }

  void StartDueRetries() {
    Clock::time_point now = Clock::now();
    for (auto& t : job_->transfers) {
      if (t->job && t->waiting && now >= t->retry_at)
        StartAttempt(t.get());
    }
  }

  // Starts ranges of split entries, then pending entries, while fewer than
  // `threadnum` transfers are running or waiting for a retry.
  void Refill() {
    const size_t max_active = static_cast<size_t>(job_->request.threadnum);
    size_t active = 0;
    for (auto& t : job_->transfers) {
      if (t->job)
        ++active;
    }
    while (active < max_active && StartSegment())
      ++active;
    while (active < max_active && !job_->pending.empty()) {
      auto t = std::make_unique<Transfer>();
      t->job = job_;
      t->index = job_->pending.front();
      job_->pending.pop_front();
      Transfer* raw = t.get();
      job_->transfers.push_back(std::move(t));
      if (Begin(raw))
        ++active;
    }
  }

  // Starts the next range of a split entry that has one within reach. False
  // when none does.
  bool StartSegment() {
    for (size_t index : job_->splits) {
      EntryWork& w = job_->work[index];
      Split& split = *w.split;
      if (split.next >= split.segments.size() ||
          split.segments[split.next].last - split.prefix > kMaxAhead)
        continue;
      const size_t i = split.next++;
      auto t = std::make_unique<Transfer>();
      t->job = job_;
      t->index = index;
      t->segment = true;
      t->segment_index = i;
      t->segment_first = split.segments[i].first;
      t->segment_last = split.segments[i].last;
      t->offset = t->segment_first;
      t->high_water = t->offset;
      t->url = job_->request.rooturl + EscapeUrlPath(w.entry.targeturl);
      Transfer* raw = t.get();
      job_->transfers.push_back(std::move(t));
      if (OpenPart(raw))
        StartAttempt(raw);
      // A failure ends the entry; its slot is free again.
      return true;
    }
    return false;
  }

  void ReportProgress() {
    Clock::time_point now = Clock::now();
    last_report_ = now;
    job_->samples.emplace_back(now, job_->received);
    while (job_->samples.size() > 1 &&
           now - job_->samples.front().first > kSpeedWindow)
      job_->samples.pop_front();
    double speed = 0;
    double span =
        std::chrono::duration<double>(now - job_->samples.front().first)
            .count();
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

  // Starts the first attempt. False when the entry failed or completed at
  // once.
  bool Begin(Transfer* t) {
    EntryWork& w = job_->work[t->index];
    t->offset = w.resume;
    t->high_water = w.resume;
    t->url = job_->request.rooturl + EscapeUrlPath(w.entry.targeturl);
    t->probe = !w.entry.is_part && job_->request.threadnum > 1 &&
               w.entry.expected_size - t->offset > kSplitThreshold;
    if (!OpenPart(t))
      return false;
    if (w.entry.expected_size == 0 ||
        (w.entry.expected_size > 0 && t->offset == w.entry.expected_size)) {
      Verify(t);
      return false;
    }
    StartAttempt(t);
    return t->job != nullptr;
  }

  // Opens the entry's partial file, cut to the `offset` bytes received. The
  // file is open only while an attempt runs. False when the entry failed.
  bool OpenPart(Transfer* t) {
    EntryWork& w = job_->work[t->index];
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(w.path).parent_path(), ec);
    t->stream.fd =
        open(w.part_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (t->stream.fd < 0) {
      Finish(t, "cannot create " + w.part_path + ": " + std::strerror(errno));
      return false;
    }
    // The ranges of a split entry are hashed in order from the file.
    t->stream.md5 = t->probe || t->segment ? nullptr : w.md5.get();
    job_->writer->Attach(&t->stream);
    if (t->segment) {
      // Other ranges are written into the same file: it is not cut.
      if (lseek(t->stream.fd, t->offset, SEEK_SET) != t->offset) {
        Finish(t, "cannot write " + w.part_path + ": " + std::strerror(errno));
        return false;
      }
      return true;
    }
    if (ftruncate(t->stream.fd, t->offset) != 0 ||
        lseek(t->stream.fd, t->offset, SEEK_SET) != t->offset) {
      Finish(t, "cannot write " + w.part_path + ": " + std::strerror(errno));
      return false;
    }
    return true;
  }

  // Writes out what was received and closes the partial file; a file that
  // holds nothing is removed.
  void ClosePart(Transfer* t) {
    if (t->stream.fd < 0)
      return;
    t->buffer.clear();
    job_->writer->Drain(&t->stream);
    close(t->stream.fd);
    t->stream.fd = -1;
    if (t->offset == 0 && !t->segment)
      unlink(job_->work[t->index].part_path.c_str());
  }

  void StartAttempt(Transfer* t) {
    EntryWork& w = job_->work[t->index];
    t->waiting = false;
    if (t->stream.fd < 0 && !OpenPart(t))
      return;
    t->checked = false;
    t->content_range_start = -1;
    t->error_text[0] = 0;
    CURL* easy = curl_easy_init();
    t->easy = easy;
    net::ApplyTlsPolicy(easy, t->url, net::TlsSettings{engine_->ca_file()},
                        net::Redirects::kFollowed);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // Asks for the plain bytes; a body compressed nonetheless is decoded.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error_text);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferOps::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferOps::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    const DownloadEntry& e = w.entry;
    t->want_start = e.first + t->offset;
    t->ranged = e.is_part || t->offset > 0 || t->probe || t->segment;
    if (t->ranged) {
      std::string range = std::to_string(t->want_start) + "-";
      if (t->segment)
        range += std::to_string(t->segment_last - 1);
      else if (t->probe)
        range += std::to_string(
            std::min(e.expected_size, t->offset + kSegmentSize) - 1);
      else if (e.is_part)
        range += std::to_string(e.last - 1);
      else if (e.expected_size > 0)
        range += std::to_string(e.expected_size - 1);
      curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    }
    curl_multi_add_handle(multi_, easy);
  }

  void EndAttempt(Transfer* t) {
    if (t->easy) {
      curl_multi_remove_handle(multi_, t->easy);
      curl_easy_cleanup(t->easy);
      t->easy = nullptr;
    }
  }

  void OnDone(Transfer* t, CURLcode result) {
    EntryWork& w = job_->work[t->index];
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    EndAttempt(t);
    int write_error = TransferOps::Settle(t);
    if (write_error && t->fatal.empty())
      t->fatal = TransferOps::WriteError(t, write_error);
    if (!t->fatal.empty()) {
      Finish(t, t->fatal);
      return;
    }
    const int64_t expected =
        t->segment ? t->segment_last : w.entry.expected_size;
    if (result == CURLE_OK) {
      if (expected >= 0 && t->offset < expected) {
        Retry(t, "connection closed after " + std::to_string(t->offset) +
                     " of " + std::to_string(expected) + " bytes of " + t->url);
        return;
      }
      if (t->segment)
        SegmentDone(t);
      else
        Verify(t);
      return;
    }
    if (result == CURLE_HTTP_RETURNED_ERROR) {
      std::string what = "HTTP " + std::to_string(status) + " for " + t->url;
      if (status == 416 && t->offset > 0 && !w.entry.is_part && !t->segment) {
        TransferOps::RestartFromZero(t);
        Retry(t, what);
      } else if (status >= 500 || status == 408 || status == 429) {
        Retry(t, what);
      } else {
        Finish(t, what);
      }
      return;
    }
    std::string what = std::string(curl_easy_strerror(result));
    if (t->error_text[0])
      what += std::string(" (") + t->error_text + ")";
    what += " for " + t->url;
    if (IsTransient(result))
      Retry(t, what);
    else
      Finish(t, what);
  }

  void Retry(Transfer* t, const std::string& what) {
    if (t->offset > t->high_water) {
      // The attempt got further than any before: start counting again.
      t->high_water = t->offset;
      t->tries = 0;
    }
    if (++t->tries >= kMaxTries) {
      Finish(t,
             what + " (gave up after " + std::to_string(t->tries) + " tries)");
      return;
    }
    // The entry keeps its slot while it waits, but no open file.
    ClosePart(t);
    t->waiting = true;
    t->retry_at = Clock::now() + kFirstBackoff * (1 << (t->tries - 1));
  }

  // A range of a split entry is on disk. The entry is verified once all are.
  void SegmentDone(Transfer* t) {
    EntryWork& w = job_->work[t->index];
    Split& split = *w.split;
    ClosePart(t);
    split.segments[t->segment_index].done = true;
    while (split.first_open < split.segments.size() &&
           split.segments[split.first_open].done) {
      split.prefix = split.segments[split.first_open].last;
      ++split.first_open;
    }
    split.hasher->Extend(split.prefix);
    if (split.first_open < split.segments.size()) {
      t->job = nullptr;  // The entry goes on in its other ranges.
      return;
    }
    if (!split.hasher->Wait()) {
      Finish(t, "cannot read " + w.part_path);
      return;
    }
    EndSplit(t->index, false);
    Verify(t);
  }

  // The entry is no longer fetched in ranges. When it stopped early, its
  // partial file is cut back to the complete prefix, which a later run
  // resumes.
  void EndSplit(size_t index, bool early) {
    EntryWork& w = job_->work[index];
    if (!w.split)
      return;
    w.split->hasher.reset();
    if (early && truncate(w.part_path.c_str(), w.split->prefix) != 0 &&
        errno != ENOENT)
      unlink(w.part_path.c_str());
    w.split.reset();
    auto& list = job_->splits;
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
  }

  void Verify(Transfer* t) {
    EntryWork& w = job_->work[t->index];
    if (t->stream.fd >= 0) {
      job_->writer->Drain(&t->stream);
      close(t->stream.fd);
      t->stream.fd = -1;
    }
    std::string digest = w.md5->FinishHex();
    if (!SameDigest(digest, w.entry.hash)) {
      unlink(w.part_path.c_str());
      Finish(t, "md5 mismatch for " + w.entry.filepath + ": expected " +
                    w.entry.hash + ", got " + digest);
      return;
    }
    if (rename(w.part_path.c_str(), w.path.c_str()) != 0) {
      Finish(t, "cannot rename " + w.part_path + ": " + std::strerror(errno));
      return;
    }
    Finish(t, std::string());
  }

  // Ends the entry: reported done when `error` is empty, failed otherwise.
  void Finish(Transfer* t, const std::string& error) {
    EntryWork& w = job_->work[t->index];
    EndAttempt(t);
    ClosePart(t);  // Partial data stays for a later resume.
    if (w.split) {
      // A range that failed ends the entry, with all its other ranges.
      for (auto& other : job_->transfers) {
        if (other.get() == t || !other->job || other->index != t->index)
          continue;
        EndAttempt(other.get());
        ClosePart(other.get());
        other->job = nullptr;
      }
      EndSplit(t->index, true);
    }
    if (error.empty())
      Report(false, FileReport(w.entry.filepath));
    else
      FileError(w.entry.filepath, error);
    t->job = nullptr;  // Marks the transfer for removal.
  }

  void RemoveFinished() {
    auto& list = job_->transfers;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::unique_ptr<Transfer>& t) {
                                return t->job == nullptr;
                              }),
               list.end());
  }

  // Drops every transfer without reports, keeping partial data.
  void Abort() {
    for (auto& t : job_->transfers) {
      EndAttempt(t.get());
      if (t->stream.fd >= 0) {
        TransferOps::Settle(t.get());
        ClosePart(t.get());
      }
    }
    job_->transfers.clear();
    while (!job_->splits.empty())
      EndSplit(job_->splits.back(), true);
  }

  DownloadEngine* engine_;
  CURLM* multi_;
  Job* job_;
  Clock::time_point last_report_;
};

}  // namespace

void DownloadEngine::RunJob(Job* job) {
  JobRunner runner(this, multi_, job);
  runner.Run();
}

}  // namespace cv_paxkit
