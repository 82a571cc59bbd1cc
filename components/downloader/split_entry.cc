/*
 * Turns a probing transfer into the first byte range of its entry and cuts the rest of the file
 * into kSegmentSize ranges. It then registers the entry among the job's splits.
 */
#include "components/downloader/split_entry.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "components/downloader/job.h"

namespace cv_paxkit {

void SplitEntry(Transfer* t) {
  EntryWork& w = t->job->work[t->index];
  const int64_t size = w.entry.expected_size;
  auto split = std::make_unique<Split>();
  t->probe = false;
  t->segment = true;
  t->segment_index = 0;
  t->segment_first = t->offset;
  t->segment_last = std::min(size, t->offset + kSegmentSize);
  split->segments.push_back({t->segment_first, t->segment_last, false});
  // Example: size 10 MiB and offset 1 MiB give the segments [1,5), [5,9) and [9,10) MiB.
  for (int64_t at = t->segment_last; at < size; at += kSegmentSize)
    split->segments.push_back({at, std::min(size, at + kSegmentSize), false});
  // This transfer already holds segment 0, so the next range handed out is 1.
  split->next = 1;
  split->prefix = t->offset;
  // The record exists before any range lands past the prefix.
  if (!split->record.Create(w.part_path, split->prefix)) {
    t->fatal = "cannot write the record of " + w.part_path;
    return;
  }
  split->hasher =
      std::make_unique<PrefixHasher>(w.part_path, t->offset, w.md5.get());
  w.split = std::move(split);
  t->job->splits.push_back(t->index);
}

}  // namespace cv_paxkit
