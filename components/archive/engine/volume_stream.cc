/*
 * Presents one regular file, or a run of numbered volumes opened from its ".001", as one read-only
 * byte stream. Open and OpenDescriptor collect descriptors into volumes_, each recording where it
 * starts in the whole stream. Read, Seek and Skip share position_ and keep current_ on the volume
 * that holds it, while ReadAt uses a local index and leaves that state alone. Reads go through
 * pread, so no descriptor's file offset moves, and the destructor closes every descriptor.
 */
#include "components/archive/engine/volume_stream.h"
#include "base/posix/eintr_wrapper.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace sevenzip {

namespace {

// Upper bound of one Read; a Read also stops at the end of its volume, so it may return less.
constexpr size_t kReadSize = 1 << 20;
constexpr char kFirstVolumeSuffix[] = ".001";

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Numbers below 1000 get three digits with leading zeros, e.g. stem "p.7z" and 2 give "p.7z.002";
// Open asks for at most 999.
std::string VolumeName(const std::string& stem, int number) {
  char suffix[16];
  snprintf(suffix, sizeof(suffix), ".%03d", number);
  return stem + suffix;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

VolumeStream::VolumeStream() = default;

// Each volume holds a descriptor of its own, opened or duplicated here, so each is closed here.
VolumeStream::~VolumeStream() {
  for (const Volume& volume : volumes_)
    close(volume.fd);
}

Result VolumeStream::AddVolume(const std::string& path, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + strerror(errno);
    return kCannotOpenArchive;
  }
  return AddOpenVolume(fd, path, error);
}

Result VolumeStream::OpenDescriptor(int fd, std::string* error) {
  // Duplicates the caller's descriptor with close-on-exec, so the stream closes its copy while the
  // caller keeps and closes the original.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    *error = std::string("cannot use the archive: ") + strerror(errno);
    return kCannotOpenArchive;
  }
  return AddOpenVolume(own, "the archive", error);
}

Result VolumeStream::AddOpenVolume(int fd,
                                   const std::string& path,
                                   std::string* error) {
  struct stat st;
  // Sizes come from st_size and reads are positioned, so only regular files are taken; the
  // descriptor is closed on this failure so the caller never has to.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = path + " is not a regular file";
    return kCannotOpenArchive;
  }
  // A volume starts where the stream ended so far; e.g. after volumes of 7 and 0 bytes the third
  // starts at 7.
  volumes_.push_back({fd, size_, st.st_size});
  size_ += st.st_size;
  return kOk;
}

Result VolumeStream::Open(const std::string& path, std::string* error) {
  Result result = AddVolume(path, error);
  // A failed open or a name not ending in ".001" stops here; the set flag is set even if no second
  // volume follows.
  if (result != kOk || !EndsWith(path, kFirstVolumeSuffix))
    return result;
  volume_set_ = true;
  const std::string stem = path.substr(0, path.size() - 4);
  int number = 2;
  // Volumes are added in order up to the first absent number; the loop leaves `number` at that
  // number, or at 1000 when every one up to 999 exists.
  for (; number <= 999; ++number) {
    std::string name = VolumeName(stem, number);
    if (!FileExists(name))
      break;
    result = AddVolume(name, error);
    if (result != kOk)
      return result;
  }
  // A volume anywhere further on means the set has a hole, not an end.
  for (int later = number + 1; later <= 999; ++later) {
    if (FileExists(VolumeName(stem, later))) {
      *error = "volume " + VolumeName(stem, number) + " is missing";
      return kMissingVolume;
    }
  }
  return kOk;
}

ssize_t VolumeStream::Read(const void** data) {
  *data = nullptr;
  if (position_ >= size_)
    return 0;
  // Steps over volumes ending at or before the position, empty ones included; e.g. at 7 with
  // volumes of 7, 0 and more bytes it moves from the first to the third, never past the last.
  while (current_ + 1 < volumes_.size() &&
         position_ >= volumes_[current_].start + volumes_[current_].size) {
    ++current_;
  }
  const Volume& volume = volumes_[current_];
  const int64_t offset = position_ - volume.start;
  // Capped by what is left in this volume, so one pread never crosses into the next descriptor.
  const size_t want =
      static_cast<size_t>(std::min<int64_t>(kReadSize, volume.size - offset));
  // Allocated on first use and reused, so `*data` stays valid only until the next Read.
  if (buffer_.size() < kReadSize)
    buffer_.resize(kReadSize);
  ssize_t got;
  got = HANDLE_EINTR(pread(volume.fd, buffer_.data(), want, offset));
  if (got < 0)
    return -1;
  if (got == 0)
    return 0;  // the file shrank under us: the data ends here
  position_ += got;
  *data = buffer_.data();
  return got;
}

int64_t VolumeStream::Seek(int64_t offset, int whence) {
  int64_t target;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = position_ + offset;
      break;
    case SEEK_END:
      target = size_ + offset;
      break;
    default:
      return -1;
  }
  // The end itself is a valid position where Read returns 0; a target past either end leaves the
  // position unchanged.
  if (target < 0 || target > size_)
    return -1;
  position_ = target;
  // Find the volume again from the start; sets are short.
  current_ = 0;
  while (current_ + 1 < volumes_.size() &&
         position_ >= volumes_[current_].start + volumes_[current_].size) {
    ++current_;
  }
  return position_;
}

int64_t VolumeStream::Skip(int64_t request) {
  if (request <= 0)
    return 0;
  // Clamped to what is left so the Seek cannot fail; e.g. at 1999985 of 2000000 bytes Skip(100)
  // moves 15.
  const int64_t step = std::min(request, size_ - position_);
  Seek(step, SEEK_CUR);
  return step;
}

bool VolumeStream::ReadAt(int64_t offset, void* data, size_t size) const {
  // Compared as a subtraction so that offset plus size cannot overflow.
  if (offset < 0 || offset > size_ ||
      static_cast<int64_t>(size) > size_ - offset)
    return false;
  char* bytes = static_cast<char*>(data);
  size_t index = 0;
  while (size > 0) {
    while (index + 1 < volumes_.size() &&
           offset >= volumes_[index].start + volumes_[index].size) {
      ++index;
    }
    const Volume& volume = volumes_[index];
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(size, volume.start + volume.size - offset));
    ssize_t got =
        HANDLE_EINTR(pread(volume.fd, bytes, want, offset - volume.start));
    // Zero means the file is shorter than its recorded size; the whole read fails rather than
    // returning part of it.
    if (got <= 0)
      return false;
    bytes += got;
    offset += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace sevenzip
