#include <string>

#include "components/downloader/job_runner.h"
#include "components/downloader/transfer_callbacks.h"

namespace cv_paxkit {

// An attempt ended: the entry (or range) is done, tried again or failed.
void JobRunner::OnDone(Transfer* t, CURLcode result) {
  long status = 0;
  curl_easy_getinfo(t->attempt.easy, CURLINFO_RESPONSE_CODE, &status);
  EndAttempt(t);
  int write_error = t->mode == TransferMode::kWhole ? 0 : SettleTransfer(t);
  if (write_error && t->attempt.fatal.empty())
    t->attempt.fatal = WriteErrorText(t, write_error);
  if (!t->attempt.fatal.empty()) {
    Finish(t, t->attempt.fatal);
    return;
  }
  const int64_t expected = t->End();
  if (result == CURLE_OK) {
    if (expected >= 0 && t->offset < expected) {
      Retry(t, ClassifyFailure(result, status),
            "connection closed after " + std::to_string(t->offset) + " of " +
                std::to_string(expected) + " bytes of " + t->url);
      return;
    }
    if (t->mode == TransferMode::kSegment)
      SegmentDone(t);
    else
      Verify(t);
    return;
  }
  std::string what;
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    what = "HTTP " + std::to_string(status) + " for " + t->url;
  } else {
    what = std::string(curl_easy_strerror(result));
    if (t->attempt.error_text[0])
      what += std::string(" (") + t->attempt.error_text + ")";
    what += " for " + t->url;
  }
  Retry(t, ClassifyFailure(result, status), what);
}

namespace {

// Why an entry without progress ends.
std::string NoDataFor(const char* what) {
  return std::string(what) + " from the server for " +
         std::to_string(RetryPolicy::kStallLimit.count()) + " s";
}

}  // namespace

// Tries the entry again after a wait, or ends it with `what` when the policy
// gives up.
void JobRunner::Retry(Transfer* t, FailureKind kind, const std::string& what) {
  const EntryWork& w = job_->work[t->index];
  // A resumed whole file may start over; a range asked for cannot.
  const bool restartable =
      t->offset > 0 && !w.entry.is_part && t->mode != TransferMode::kSegment;
  RetryPolicy::Verdict verdict =
      job_->retries->AfterFailure(&t->tries, kind, restartable);
  if (verdict.restart) {
    RestartFromZero(t);
    if (!t->attempt.fatal.empty()) {
      Finish(t, t->attempt.fatal);
      return;
    }
  }
  switch (verdict.next) {
    case RetryPolicy::Next::kFail:
      Finish(t, what);
      return;
    case RetryPolicy::Next::kGiveUp:
      Finish(t, what + " (gave up: " + NoDataFor("no new data") + ")");
      return;
    case RetryPolicy::Next::kRetry:
      break;
  }
  // The entry keeps its slot while it waits, but no open file.
  ClosePart(t);
  t->waiting = true;
  t->retry_at = verdict.retry_at;
}

// An attempt without data for the policy's stall limit ends its entry alone:
// the slot goes to the next entry.
void JobRunner::EndQuietAttempts() {
  const TimePoint now = Now();
  for (auto& t : job_->transfers) {
    if (!t->job || !t->attempt.easy ||
        now < RetryPolicy::QuietDeadline(t->attempt.last_data))
      continue;
    EndAttempt(t.get());
    int write_error =
        t->mode == TransferMode::kWhole ? 0 : SettleTransfer(t.get());
    Finish(t.get(), write_error ? WriteErrorText(t.get(), write_error)
                                : NoDataFor("no data") + " for " + t->url);
  }
}

}  // namespace cv_paxkit
