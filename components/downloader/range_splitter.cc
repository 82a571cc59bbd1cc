/*
 * Splits the part of a file from `from` to its end into ranges of kSegmentSize, hands them out in
 * index order, and tracks which are done so the complete prefix only grows over a contiguous run
 * of finished ranges. Create hands back range 0 and creates the record beside the part file. Each
 * Done call feeds the prefix to the PrefixHasher and rewrites the record with it. End drops the
 * hasher and the record, cutting the file back to the prefix first when the fetch stopped early.
 */
#include "components/downloader/range_splitter.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "components/downloader/own_file.h"

namespace cv_paxkit {

RangeSplitter::RangeSplitter(std::string part_path)
    : part_path_(std::move(part_path)) {}

RangeSplitter::~RangeSplitter() = default;

std::unique_ptr<RangeSplitter> RangeSplitter::Create(
    const std::string& part_path,
    int64_t size,
    int64_t from,
    Md5Hasher* md5,
    Segment* first,
    std::string* error) {
  if (from < 0 || from >= size) {
    *error = "nothing to fetch in ranges for " + part_path;
    return nullptr;
  }
  std::unique_ptr<RangeSplitter> splitter(new RangeSplitter(part_path));
  splitter->size_ = size;
  splitter->from_ = from;
  const int64_t left = size - from;
  // Ceiling division: with size 2 × kSegmentSize + 5 and from 1000, left is 2 × kSegmentSize −
  // 995, so the count is 2.
  splitter->count_ = static_cast<size_t>(left / kSegmentSize +
                                         (left % kSegmentSize != 0 ? 1 : 0));
  *first = {0, splitter->RangeFirst(0), splitter->RangeLast(0)};
  splitter->next_ = 1;
  splitter->prefix_ = from;
  // The record exists before any range lands past the prefix.
  if (!splitter->record_.Create(part_path, from)) {
    *error = "cannot write the record of " + part_path;
    return nullptr;
  }
  splitter->hasher_ = std::make_unique<PrefixHasher>(part_path, from, md5);
  return splitter;
}

int64_t RangeSplitter::RangeFirst(size_t index) const {
  return from_ + static_cast<int64_t>(index) * kSegmentSize;
}

int64_t RangeSplitter::RangeLast(size_t index) const {
  const int64_t first = RangeFirst(index);
  // Only the last range can be shorter. In the example above, range 1 starts at 1000 +
  // kSegmentSize and ends at `size_`.
  return size_ - first > kSegmentSize ? first + kSegmentSize : size_;
}

bool RangeSplitter::Next(Segment* segment) {
  // From 0, range 15 ends exactly kMaxAhead past the prefix and may start; range 16 waits until
  // the prefix moves.
  if (next_ >= count_ || RangeLast(next_) - prefix_ > kMaxAhead)
    return false;
  *segment = {next_, RangeFirst(next_), RangeLast(next_)};
  ++next_;
  return true;
}

RangeSplitter::Step RangeSplitter::Done(size_t index, std::string* error) {
  done_.insert(index);
  // Consumes done ranges only while they join the prefix, so `done_` keeps just those finished
  // ahead of a gap.
  while (first_open_ < count_ && done_.erase(first_open_) > 0) {
    prefix_ = RangeLast(first_open_);
    ++first_open_;
  }
  hasher_->Extend(prefix_);
  // The ranges of the prefix are written out (closing drained them).
  if (!record_.Update(prefix_)) {
    *error = "cannot write the record of " + part_path_;
    return Step::kFailed;
  }
  if (first_open_ < count_)
    return Step::kMore;
  if (!hasher_->Wait()) {
    *error = "cannot read " + part_path_;
    return Step::kFailed;
  }
  return Step::kComplete;
}

FileIdentity RangeSplitter::file() const {
  return hasher_ ? hasher_->file() : FileIdentity();
}

void RangeSplitter::End(bool early) {
  hasher_.reset();
  if (early) {
    const int fd = OpenOwnFile(part_path_, O_WRONLY);
    // When the cut fails, the file is deleted, so no later run resumes from a longer, holed file.
    if (fd >= 0 && ftruncate(fd, prefix_) != 0)
      unlink(part_path_.c_str());
    if (fd >= 0)
      close(fd);
  }
  // The file is its complete prefix again (or whole).
  record_.Remove();
}

}  // namespace cv_paxkit
