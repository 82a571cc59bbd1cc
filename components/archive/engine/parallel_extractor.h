#ifndef COMPONENTS_ARCHIVE_ENGINE_PARALLEL_EXTRACTOR_H_
#define COMPONENTS_ARCHIVE_ENGINE_PARALLEL_EXTRACTOR_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "components/archive/engine/archive_layout.h"
#include "components/archive/seven_zip_interface.h"

namespace sevenzip {

class VolumeStream;

// A piece of a folder's data that one thread decodes on its own: a whole
// folder, or, for a folder that is a bare LZMA2 stream, a run of its chunks
// that starts where the stream resets its dictionary and its properties.
struct DecodeJob {
  size_t folder = 0;
  int64_t pack_offset = 0;  // from the start of the archive
  uint64_t pack_size = 0;
  uint64_t unpack_offset = 0;  // within the folder's data
  uint64_t unpack_size = 0;
  // A run cut out of an LZMA2 stream ends with a stream end added here.
  bool add_end_marker = false;
};

// Splits every folder of `layout` into jobs of about `target_size`
// unpacked bytes where its stream allows it, in archive order. Reads only
// the LZMA2 chunk headers. False when the packed data cannot be read.
bool PlanDecodeJobs(const ArchiveLayout& layout,
                    VolumeStream* stream,
                    uint64_t target_size,
                    std::vector<DecodeJob>* jobs);

// Puts the costliest jobs (most packed plus unpacked bytes) first, so that
// a slow block never starts last; equal ones keep their order.
void OrderJobsByCost(std::vector<DecodeJob>* jobs);

// Unpacks the archive described by `layout` into `output_dir` with up to
// `threads` decoding threads, giving the same files, callbacks and result
// codes as the general reader: items are announced in archive order, a file
// gets its name only after its CRC matched, the full total is reported
// last. Decoded data waits in a bounded queue, a few chunks per thread, so
// memory stays near `threads` dictionaries plus a few MiB per thread.
Result ExtractLayout(const ArchiveLayout& layout,
                     VolumeStream* stream,
                     const std::string& output_dir,
                     OverwriteMode mode,
                     IExtractCallback* callback,
                     unsigned threads,
                     std::string* error);

// The decoding threads to use on this machine for `layout`: one more than
// the cores, as far as their dictionaries fit the memory budget.
unsigned DecodeThreadsFor(const ArchiveLayout& layout);

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_PARALLEL_EXTRACTOR_H_
