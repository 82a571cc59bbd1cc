#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "components/downloader/download_engine.h"
#include "components/downloader/job_runner.h"
#include "components/downloader/own_file.h"
#include "components/downloader/transfer_callbacks.h"
#include "net/tls_policy.h"

namespace cv_paxkit {

namespace {

// Entries up to kSmallEntry get a small receive buffer.
constexpr long kSmallBuffer = 16 << 10;
constexpr long kLargeBuffer = 512 << 10;

}  // namespace

void JobRunner::MakeFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0)
    return;
  std::string folder = path.substr(0, slash);
  if (folders_.count(folder))
    return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  folders_.insert(std::move(folder));
}

// Opens the entry's partial file, cut to the `offset` bytes received. The
// file is open only while an attempt runs. False when the entry failed.
bool JobRunner::OpenPart(Transfer* t) {
  EntryWork& w = job_->work[t->index];
  MakeFolderOf(w.path);
  // A new file is made as it is, not cut: cutting a file to nothing makes
  // some file systems write it out when it is closed.
  const bool segment = t->mode == TransferMode::kSegment;
  const bool fresh = t->offset == 0 && !segment;
  t->stream.fd =
      OpenOwnFile(w.part_path, O_WRONLY | O_CREAT | (fresh ? O_EXCL : 0));
  const bool made = t->stream.fd >= 0 && fresh;
  if (t->stream.fd < 0 && fresh && errno == EEXIST)
    t->stream.fd = OpenOwnFile(w.part_path, O_WRONLY | O_CREAT);
  if (t->stream.fd < 0) {
    Finish(t, "cannot create " + w.part_path + ": " + std::strerror(errno));
    return false;
  }
  // The ranges of a split entry are hashed in order from the file.
  t->stream.md5 =
      segment || t->mode == TransferMode::kProbe ? nullptr : w.md5.get();
  job_->writer->Attach(&t->stream);
  if (made)
    return true;
  // Other ranges are written into the same file: it is not cut for a range.
  if ((!segment && ftruncate(t->stream.fd, t->offset) != 0) ||
      lseek(t->stream.fd, t->offset, SEEK_SET) != t->offset) {
    Finish(t, "cannot write " + w.part_path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Writes out what was received and closes the partial file; a file that
// holds nothing is removed.
void JobRunner::ClosePart(Transfer* t) {
  if (t->stream.fd < 0)
    return;
  t->buffer.clear();
  job_->writer->Drain(&t->stream);
  close(t->stream.fd);
  t->stream.fd = -1;
  if (t->offset == 0 && t->mode != TransferMode::kSegment)
    unlink(job_->work[t->index].part_path.c_str());
}

void JobRunner::StartAttempt(Transfer* t) {
  EntryWork& w = job_->work[t->index];
  t->waiting = false;
  if (t->mode != TransferMode::kWhole && t->stream.fd < 0 && !OpenPart(t))
    return;
  t->attempt = Transfer::Attempt();
  t->attempt.last_data = Now();
  // The first attempt starts the entry's tries.
  if (t->tries.since == TimePoint())
    t->tries = job_->retries->Start(t->offset);
  // A small entry needs no large receive buffer.
  const DownloadEntry& e = w.entry;
  t->attempt.buffer_size =
      e.expected_size >= 0 && e.expected_size <= kSmallEntry ? kSmallBuffer
                                                             : kLargeBuffer;
  CURL* easy = handles_.Take(t->attempt.buffer_size);
  if (!easy) {
    Finish(t, "cannot start a transfer of " + t->url);
    return;
  }
  t->attempt.easy = easy;
  net::ApplyTlsPolicy(easy, t->url, net::TlsSettings{engine_->ca_file()},
                      net::Redirects::kFollowed);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  // Asks for the plain bytes; a body compressed nonetheless is decoded.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->attempt.error_text);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnTransferData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnTransferHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
  t->attempt.want_start = e.first + t->offset;
  t->attempt.ranged = e.is_part || t->offset > 0 ||
                      t->mode == TransferMode::kProbe ||
                      t->mode == TransferMode::kSegment;
  if (t->attempt.ranged) {
    std::string range = std::to_string(t->attempt.want_start) + "-";
    if (t->mode == TransferMode::kSegment)
      range += std::to_string(t->segment.last - 1);
    else if (t->mode == TransferMode::kProbe)
      range += std::to_string(
          std::min(e.expected_size, t->offset + kSegmentSize) - 1);
    else if (e.is_part)
      range += std::to_string(e.last - 1);
    else if (e.expected_size > 0)
      range += std::to_string(e.expected_size - 1);
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_RANGE, nullptr);
  }
  curl_multi_add_handle(multi_, easy);
}

void JobRunner::EndAttempt(Transfer* t) {
  if (t->attempt.easy) {
    curl_multi_remove_handle(multi_, t->attempt.easy);
    handles_.Give(t->attempt.easy, t->attempt.buffer_size);
    t->attempt.easy = nullptr;
  }
}

}  // namespace cv_paxkit
