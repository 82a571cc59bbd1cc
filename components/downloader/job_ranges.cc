#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "components/downloader/job_runner.h"
#include "components/downloader/range_splitter.h"

namespace cv_paxkit {

// Starts the next range of a split entry that has one within reach. False
// when none does.
bool JobRunner::StartSegment() {
  for (size_t index : job_->splits) {
    Segment segment;
    if (!job_->work[index].split->Next(&segment))
      continue;
    auto t = std::make_unique<Transfer>();
    t->job = job_;
    t->index = index;
    t->mode = TransferMode::kSegment;
    t->segment = segment;
    t->offset = segment.first;
    t->tries.reached = t->offset;
    t->url = EntryUrl(index);
    Transfer* raw = t.get();
    job_->transfers.push_back(std::move(t));
    if (OpenPart(raw))
      StartAttempt(raw);
    // A failure ends the entry; its slot is free again.
    return true;
  }
  return false;
}

// A range of a split entry is on disk. The entry is verified once all are.
void JobRunner::SegmentDone(Transfer* t) {
  EntryWork& w = job_->work[t->index];
  ClosePart(t);
  std::string error;
  switch (w.split->Done(t->segment.index, &error)) {
    case RangeSplitter::Step::kMore:
      t->job = nullptr;  // The entry goes on in its other ranges.
      return;
    case RangeSplitter::Step::kFailed:
      Finish(t, error);
      return;
    case RangeSplitter::Step::kComplete:
      w.part_file = w.split->file();
      EndSplit(t->index, false);
      Verify(t);
      return;
  }
}

// The entry is no longer fetched in ranges.
void JobRunner::EndSplit(size_t index, bool early) {
  EntryWork& w = job_->work[index];
  if (!w.split)
    return;
  w.split->End(early);
  w.split.reset();
  auto& list = job_->splits;
  list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

}  // namespace cv_paxkit
