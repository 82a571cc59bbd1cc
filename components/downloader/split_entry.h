#ifndef COMPONENTS_DOWNLOADER_SPLIT_ENTRY_H_
#define COMPONENTS_DOWNLOADER_SPLIT_ENTRY_H_

#include <cstddef>
#include <cstdint>

namespace cv_paxkit {

struct Transfer;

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

// The server answers ranges: the probe `t` becomes the first range of its
// entry, and the rest of the file is cut into ranges of its own. Sets the
// transfer's `fatal` when the file's record cannot be written.
void SplitEntry(Transfer* t);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_SPLIT_ENTRY_H_
