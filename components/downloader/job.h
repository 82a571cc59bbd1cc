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
#include "components/downloader/own_file.h"
#include "components/downloader/range_splitter.h"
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

// One entry of the running request.
struct EntryWork {
  DownloadEntry entry;
  std::string path;       // Destination.
  std::string part_path;  // Partial data, renamed to `path` when verified.
  int64_t resume = 0;     // Bytes of `part_path` already fed to `md5`.
  std::unique_ptr<Md5Hasher> md5;
  std::unique_ptr<RangeSplitter> split;  // Set while fetched in ranges.
  // The partial file whose data was hashed: only that file becomes `path`.
  FileIdentity part_file;
};

struct Job;

// How a transfer fetches its entry.
enum class TransferMode {
  // The entry (a whole file or a part) streamed into its ".part" file.
  kPlain,
  // A small whole file kept in memory across its attempts (kSmallEntry),
  // without a partial file.
  kWhole,
  // The first request of a large whole file asks for its first range only:
  // a 206 answer splits the file (kSegment), a 200 answer is the whole file
  // (kPlain).
  kProbe,
  // One range of a split entry.
  kSegment,
};

// One entry (or one range of it) being fetched, across its attempts.
struct Transfer {
  Job* job = nullptr;  // Null once the transfer is finished.
  size_t index = 0;
  TransferMode mode = TransferMode::kPlain;
  Segment segment;  // For kSegment.
  std::string url;
  // The ".part" file and the entry's hasher, fed by the job's writer.
  ChunkWriter::Stream stream;
  int64_t offset = 0;  // Bytes of the entry received (on disk + buffered);
                       // for a segment, the file offset reached.
  std::string buffer;  // Received, not yet handed to the writer; all of a
                       // kWhole entry.
  RetryPolicy::Tries tries;
  bool waiting = false;  // For a retry at `retry_at`.
  TimePoint retry_at;

  // The current attempt; reset when the next one starts.
  struct Attempt {
    CURL* easy = nullptr;    // From the runner's pool.
    long buffer_size = 0;    // Of `easy`.
    int64_t want_start = 0;  // Remote offset asked for.
    bool ranged = false;     // Asked for a byte range.
    bool checked = false;    // Status of the answer looked at.
    int64_t content_range_start = -1;
    TimePoint last_data;  // The attempt's start or its last data.
    std::string fatal;    // Set by a callback that aborted the attempt.
    char error_text[CURL_ERROR_SIZE] = {};
  } attempt;

  // The offset that completes the entry or the segment; -1 when unknown.
  int64_t End() const;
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

inline int64_t Transfer::End() const {
  return mode == TransferMode::kSegment ? segment.last
                                        : job->work[index].entry.expected_size;
}

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_JOB_H_
