#include <string>

#include "components/downloader/job_runner.h"
#include "components/downloader/transfer_callbacks.h"

namespace cv_paxkit {

// An attempt ended: the entry (or range) is done, tried again or failed.
void JobRunner::OnDone(Transfer* t, CURLcode result) {
  EntryWork& w = job_->work[t->index];
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  EndAttempt(t);
  int write_error = t->whole ? 0 : SettleTransfer(t);
  if (write_error && t->fatal.empty())
    t->fatal = WriteErrorText(t, write_error);
  if (!t->fatal.empty()) {
    Finish(t, t->fatal);
    return;
  }
  const int64_t expected = t->segment ? t->segment_last : w.entry.expected_size;
  if (result == CURLE_OK) {
    if (expected >= 0 && t->offset < expected) {
      Retry(t, ClassifyFailure(result, status),
            "connection closed after " + std::to_string(t->offset) + " of " +
                std::to_string(expected) + " bytes of " + t->url);
      return;
    }
    if (t->segment)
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
    if (t->error_text[0])
      what += std::string(" (") + t->error_text + ")";
    what += " for " + t->url;
  }
  FailureKind kind = ClassifyFailure(result, status);
  if (kind == FailureKind::kRangeRefused) {
    // A resumed whole file may start over; a range asked for cannot.
    if (t->offset == 0 || w.entry.is_part || t->segment)
      kind = FailureKind::kFinal;
    else
      RestartFromZero(t);
  }
  Retry(t, kind, what);
}

// Tries the entry again after a wait, or ends it with `what` when the policy
// gives up.
void JobRunner::Retry(Transfer* t, FailureKind kind, const std::string& what) {
  if (kind == FailureKind::kFinal) {
    Finish(t, what);
    return;
  }
  if (t->offset > t->high_water) {
    // The attempt got further than any before: start counting again.
    t->high_water = t->offset;
    t->tries = 0;
  }
  ++t->tries;
  RetryPolicy::Verdict verdict = job_->retries->AfterFailure(t->tries, kind);
  if (verdict.give_up) {
    job_->retries->EntryGaveUp();
    Finish(t, what + " (gave up after " + std::to_string(t->tries) + " tries)");
    return;
  }
  // The entry keeps its slot while it waits, but no open file.
  ClosePart(t);
  t->waiting = true;
  t->retry_at = verdict.retry_at;
}

}  // namespace cv_paxkit
