#ifndef COMPONENTS_DOWNLOADER_JOB_H_
#define COMPONENTS_DOWNLOADER_JOB_H_

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/downloader/chunk_writer.h"
#include "components/downloader/download_request_parser.h"
#include "components/downloader/md5_hasher.h"
#include "components/downloader/prefix_hasher.h"
#include "components/downloader/prefix_record.h"
#include "components/downloader/retry_policy.h"
#include "components/downloader/small_file_writer.h"

namespace cv_paxkit {

using TimePoint = RetryClock::TimePoint;

// Data is handed to the writer in chunks of at least this size; a chunk
// never grows past twice as much (curl delivers at most 512 KiB at once).
constexpr size_t kWriteBufferSize = 1 << 20;
// A whole file up to this size is received into memory and written at once
// when its digest matches, without a partial file.
constexpr int64_t kSmallEntry = 64 << 10;

// A whole file fetched as several byte ranges at once. The ranges are written
// at their offsets into the ".part" file; the complete prefix is hashed in
// order by `hasher`. What a later run resumes is that prefix, which `record`
// keeps beside the file.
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
  PrefixRecord record;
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

struct Job;

// One entry being fetched, across its attempts.
struct Transfer {
  Job* job = nullptr;  // Null once the entry is finished.
  size_t index = 0;
  CURL* easy = nullptr;  // The current attempt, from the runner's pool.
  long buffer_size = 0;  // Of `easy`.
  // The ".part" file and the entry's hasher, fed by the job's writer.
  ChunkWriter::Stream stream;
  int64_t offset = 0;      // Bytes of the entry received (on disk + buffered);
                           // for a segment, the file offset reached.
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
  // A small entry kept in `buffer` across its attempts (kSmallEntry).
  bool whole = false;
  bool checked = false;  // Status of the attempt looked at.
  int64_t content_range_start = -1;
  std::string buffer;
  std::string fatal;  // Set by a callback that aborted the attempt.
  RetryPolicy::Tries tries;
  std::string last_error;  // Of the last failed attempt.
  bool waiting = false;
  TimePoint retry_at;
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
  // Makes the small files received whole. Its tasks hold their own data.
  std::unique_ptr<SmallFileWriter> files;
  std::unique_ptr<RetryPolicy> retries;
  int64_t size = 0;      // Bytes of all entries being fetched.
  int64_t bytes = 0;     // Of those, on disk or buffered.
  int64_t received = 0;  // Over the network in this run.
  int failed = 0;
  std::string first_error;
  TimePoint start;
  std::deque<std::pair<TimePoint, int64_t>> samples;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_JOB_H_
