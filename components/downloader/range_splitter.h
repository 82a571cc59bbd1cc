#ifndef COMPONENTS_DOWNLOADER_RANGE_SPLITTER_H_
#define COMPONENTS_DOWNLOADER_RANGE_SPLITTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "components/downloader/own_file.h"
#include "components/downloader/prefix_hasher.h"
#include "components/downloader/prefix_record.h"

namespace cv_paxkit {

class Md5Hasher;

// A whole file larger than this is fetched as several byte ranges at once
// when the server answers ranges, so that a limit on each connection does
// not limit the file.
constexpr int64_t kSplitThreshold = 16 << 20;
constexpr int64_t kSegmentSize = 4 << 20;
// A range starts only while it ends at most this far past the complete
// prefix on disk: it bounds what a resume fetches again.
constexpr int64_t kMaxAhead = 64 << 20;
// Connections the ranges of split entries may use together, whatever the
// request's parallel count (which still bounds separate entries).
constexpr size_t kRangeConnections = 8;

// One range [first, last) of a split file.
struct Segment {
  size_t index = 0;
  int64_t first = 0;
  int64_t last = 0;  // Past the end.
};

// A whole file fetched as several byte ranges at once. The ranges are written
// at their offsets into the ".part" file; the complete prefix is hashed in
// order, and what a later run resumes is that prefix, which a record beside
// the file keeps.
class RangeSplitter {
 public:
  // Splits the file at `part_path` of `size` bytes whose first `from` bytes
  // are on disk (and in `md5`, which goes on with the ranges' data). The
  // `first` range, from `from`, is already being fetched. Null, with `error`
  // set, when the record cannot be written.
  static std::unique_ptr<RangeSplitter> Create(const std::string& part_path,
                                               int64_t size,
                                               int64_t from,
                                               Md5Hasher* md5,
                                               Segment* first,
                                               std::string* error);
  ~RangeSplitter();
  RangeSplitter(const RangeSplitter&) = delete;
  RangeSplitter& operator=(const RangeSplitter&) = delete;

  // The next range not started that ends within reach of the complete
  // prefix; false when there is none.
  bool Next(Segment* segment);

  enum class Step { kMore, kComplete, kFailed };
  // Range `index` is on disk. kComplete once every range is and the file is
  // hashed; kFailed (with `error`) when the record or the file failed.
  Step Done(size_t index, std::string* error);

  // The partial file the ranges are hashed from.
  FileIdentity file() const;

  // The file is no longer fetched in ranges. When it stopped early, its
  // partial file is cut back to the complete prefix, which a later run
  // resumes. Either way the record goes.
  void End(bool early);

 private:
  explicit RangeSplitter(std::string part_path);

  // Range `index` starts at `from_` + `index` × kSegmentSize; the last one
  // ends at the file's end. Ranges are made as they are started, so what is
  // kept does not grow with the file's size.
  int64_t RangeFirst(size_t index) const;
  int64_t RangeLast(size_t index) const;

  const std::string part_path_;
  int64_t size_ = 0;
  int64_t from_ = 0;
  size_t count_ = 0;       // Ranges in all.
  size_t next_ = 0;        // First range not started.
  size_t first_open_ = 0;  // First range not done.
  // Ranges done past `first_open_`: those within reach, kMaxAhead at most.
  std::set<size_t> done_;
  int64_t prefix_ = 0;  // Complete bytes from the file's start.
  std::unique_ptr<PrefixHasher> hasher_;
  PrefixRecord record_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_RANGE_SPLITTER_H_
