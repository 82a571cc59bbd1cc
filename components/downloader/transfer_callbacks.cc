#include "components/downloader/transfer_callbacks.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "components/downloader/job.h"
#include "components/downloader/range_splitter.h"
#include "components/downloader/server_size.h"

namespace cv_paxkit {

namespace {

// Hands the buffered data to the writer. False when a write failed.
bool Flush(Transfer* t) {
  if (t->buffer.empty())
    return true;
  std::string chunk = t->job->writer->TakeBuffer(2 * kWriteBufferSize);
  chunk.swap(t->buffer);
  return t->job->writer->Write(&t->stream, std::move(chunk));
}

// The server answers ranges: the probe `t` becomes the first range of its
// entry, and the rest of the file is cut into ranges of its own.
void SplitEntry(Transfer* t) {
  EntryWork& w = t->job->work[t->index];
  w.split = RangeSplitter::Create(w.part_path, w.entry.expected_size, t->offset,
                                  w.md5.get(), &t->segment, &t->attempt.fatal);
  if (!w.split)
    return;
  t->mode = TransferMode::kSegment;
  t->job->splits.push_back(t->index);
}

// Looks at the status of the attempt's answer before its first data. False
// (with `fatal` set) when the answer is not the data asked for.
bool CheckAnswer(Transfer* t) {
  EntryWork& w = t->job->work[t->index];
  long status = 0;
  curl_easy_getinfo(t->attempt.easy, CURLINFO_RESPONSE_CODE, &status);
  if (t->attempt.ranged && status == 206 &&
      t->attempt.content_range_start != t->attempt.want_start) {
    t->attempt.fatal = "server answered another byte range for " + t->url;
    return false;
  }
  if (!CheckServerSize(t))
    return false;
  if (t->attempt.ranged && status == 200) {
    if (w.entry.is_part || t->mode == TransferMode::kSegment) {
      t->attempt.fatal = "server ignored the byte range for " + t->url;
      return false;
    }
    // The server sends the whole file: one connection fetches it. A small
    // file stays in memory.
    if (t->mode != TransferMode::kWhole) {
      t->mode = TransferMode::kPlain;
      t->stream.md5 = w.md5.get();
    }
    RestartFromZero(t);
    if (!t->attempt.fatal.empty())
      return false;
  }
  if (t->mode == TransferMode::kProbe && status == 206)
    SplitEntry(t);
  return t->attempt.fatal.empty();
}

}  // namespace

size_t OnTransferHeader(char* data, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    t->attempt.content_range_start = -1;
  } else if (line.size() > 14 &&
             strncasecmp(line.c_str(), "content-range:", 14) == 0) {
    size_t bytes = line.find("bytes ");
    if (bytes != std::string::npos)
      t->attempt.content_range_start =
          std::strtoll(line.c_str() + bytes + 6, nullptr, 10);
  }
  return size * count;
}

size_t OnTransferData(char* data, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  size_t length = size * count;
  if (!t->attempt.checked) {
    t->attempt.checked = true;
    if (!CheckAnswer(t))
      return 0;
  }
  const int64_t expected = t->End();
  if (expected >= 0 && t->offset + static_cast<int64_t>(length) > expected) {
    t->attempt.fatal = "server sent more than " + std::to_string(expected) +
                       " bytes for " + t->url;
    return 0;
  }
  // A range takes a handled chunk's buffer rather than growing one of its
  // own: the ranges of a large file come one after another.
  if (t->mode == TransferMode::kSegment && t->buffer.empty() &&
      t->buffer.capacity() < kWriteBufferSize)
    t->buffer = t->job->writer->TakeBuffer(2 * kWriteBufferSize);
  t->buffer.append(data, length);
  t->offset += static_cast<int64_t>(length);
  t->job->bytes += static_cast<int64_t>(length);
  t->job->received += static_cast<int64_t>(length);
  t->attempt.last_data = t->job->retries->Now();
  t->job->retries->Reached(&t->tries, t->offset);
  if (t->buffer.size() >= kWriteBufferSize && !Flush(t)) {
    t->attempt.fatal = WriteErrorText(t, t->job->writer->Drain(&t->stream));
    return 0;
  }
  return length;
}

// The rest of the buffer (less than a chunk) is hashed and written here: for
// a small file, that is the whole file, and a trip through the writer
// threads would cost far more than the work.
int SettleTransfer(Transfer* t) {
  int error = t->job->writer->WriteNow(&t->stream, t->buffer);
  t->buffer.clear();
  return error;
}

std::string WriteErrorText(Transfer* t, int error) {
  return "cannot write " + t->job->work[t->index].part_path + ": " +
         std::strerror(error);
}

void RestartFromZero(Transfer* t) {
  EntryWork& w = t->job->work[t->index];
  t->buffer.clear();
  t->job->writer->Drain(&t->stream);
  t->job->bytes -= t->offset;
  t->offset = 0;
  w.md5->Reset();
  if (t->mode == TransferMode::kWhole)
    return;
  if (ftruncate(t->stream.fd, 0) != 0 || lseek(t->stream.fd, 0, SEEK_SET) != 0)
    t->attempt.fatal = WriteErrorText(t, errno);
}

}  // namespace cv_paxkit
