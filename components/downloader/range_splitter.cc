#include "components/downloader/range_splitter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
  std::unique_ptr<RangeSplitter> splitter(new RangeSplitter(part_path));
  for (int64_t at = from; at < size; at += kSegmentSize)
    splitter->ranges_.push_back({at, std::min(size, at + kSegmentSize)});
  *first = {0, splitter->ranges_[0].first, splitter->ranges_[0].last};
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

bool RangeSplitter::Next(Segment* segment) {
  if (next_ >= ranges_.size() || ranges_[next_].last - prefix_ > kMaxAhead)
    return false;
  *segment = {next_, ranges_[next_].first, ranges_[next_].last};
  ++next_;
  return true;
}

RangeSplitter::Step RangeSplitter::Done(size_t index, std::string* error) {
  ranges_[index].done = true;
  while (first_open_ < ranges_.size() && ranges_[first_open_].done) {
    prefix_ = ranges_[first_open_].last;
    ++first_open_;
  }
  hasher_->Extend(prefix_);
  // The ranges of the prefix are written out (closing drained them).
  if (!record_.Update(prefix_)) {
    *error = "cannot write the record of " + part_path_;
    return Step::kFailed;
  }
  if (first_open_ < ranges_.size())
    return Step::kMore;
  if (!hasher_->Wait()) {
    *error = "cannot read " + part_path_;
    return Step::kFailed;
  }
  return Step::kComplete;
}

void RangeSplitter::End(bool early) {
  hasher_.reset();
  if (early) {
    const int fd = OpenOwnFile(part_path_, O_WRONLY);
    if (fd >= 0 && ftruncate(fd, prefix_) != 0)
      unlink(part_path_.c_str());
    if (fd >= 0)
      close(fd);
  }
  // The file is its complete prefix again (or whole).
  record_.Remove();
}

}  // namespace cv_paxkit
