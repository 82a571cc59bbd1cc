#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "components/downloader/job_runner.h"
#include "components/downloader/own_file.h"
#include "components/downloader/split_entry.h"

namespace cv_paxkit {

// Starts the next range of a split entry that has one within reach. False
// when none does.
bool JobRunner::StartSegment() {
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
  Split& split = *w.split;
  ClosePart(t);
  split.segments[t->segment_index].done = true;
  while (split.first_open < split.segments.size() &&
         split.segments[split.first_open].done) {
    split.prefix = split.segments[split.first_open].last;
    ++split.first_open;
  }
  split.hasher->Extend(split.prefix);
  // The ranges of the prefix are written out (closing drained them).
  if (!split.record.Update(split.prefix)) {
    Finish(t, "cannot write the record of " + w.part_path);
    return;
  }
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
void JobRunner::EndSplit(size_t index, bool early) {
  EntryWork& w = job_->work[index];
  if (!w.split)
    return;
  w.split->hasher.reset();
  if (early) {
    const int fd = OpenOwnFile(w.part_path, O_WRONLY);
    if (fd >= 0 && ftruncate(fd, w.split->prefix) != 0)
      unlink(w.part_path.c_str());
    if (fd >= 0)
      close(fd);
  }
  // The file is its complete prefix again (or whole).
  w.split->record.Remove();
  w.split.reset();
  auto& list = job_->splits;
  list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

}  // namespace cv_paxkit
