#ifndef COMPONENTS_ARCHIVE_ENGINE_VOLUME_STREAM_H_
#define COMPONENTS_ARCHIVE_ENGINE_VOLUME_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "components/archive/seven_zip_interface.h"

namespace sevenzip {

// A read-only, seekable view of one archive file or of a numbered volume set
// ("name.7z.001", "name.7z.002", ...) as a single byte stream. The 7z reader
// needs to seek (its header sits at the end), so the volumes are stitched
// together here rather than concatenated.
class VolumeStream {
 public:
  VolumeStream();
  ~VolumeStream();
  VolumeStream(const VolumeStream&) = delete;
  VolumeStream& operator=(const VolumeStream&) = delete;

  // Opens `path`. When its name ends in ".001" the following numbers are
  // opened too, up to the first one that does not exist; a later number
  // that does exist past such a gap is a missing volume.
  Result Open(const std::string& path, std::string* error);
  // Reads the file open as `fd` (not a volume set); the stream keeps its
  // own descriptor.
  Result OpenDescriptor(int fd, std::string* error);

  // Reads at the current position into an internal buffer; returns the byte
  // count (0 at the end, -1 on a read error) and points `*data` at it.
  ssize_t Read(const void** data);
  // As lseek over the whole stream; -1 for a position outside it.
  int64_t Seek(int64_t offset, int whence);
  // Moves forward by up to `request` bytes; returns how far it moved.
  int64_t Skip(int64_t request);

  // Reads exactly `size` bytes at `offset` of the whole stream, without
  // moving the position; safe to call from several threads at once. False
  // when the range is not all there or cannot be read.
  bool ReadAt(int64_t offset, void* data, size_t size) const;

  int64_t size() const { return size_; }
  size_t volume_count() const { return volumes_.size(); }
  // True when the stream is a numbered volume set (opened by its ".001").
  bool is_volume_set() const { return volume_set_; }

 private:
  struct Volume {
    int fd = -1;
    int64_t start = 0;
    int64_t size = 0;
  };

  Result AddVolume(const std::string& path, std::string* error);
  // Takes `fd` (closing it on failure); `path` names it in texts.
  Result AddOpenVolume(int fd, const std::string& path, std::string* error);

  std::vector<Volume> volumes_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  size_t current_ = 0;  // index of the volume holding position_
  bool volume_set_ = false;
  std::vector<char> buffer_;
};

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_VOLUME_STREAM_H_
