#include "components/downloader/prefix_record.h"

#include "components/downloader/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace cv_paxkit {

std::string PrefixRecord::PathOf(const std::string& part_path) {
  return part_path + ".prefix";
}

PrefixRecord::~PrefixRecord() {
  if (fd_ >= 0)
    close(fd_);
}

bool PrefixRecord::Create(const std::string& part_path, int64_t prefix) {
  path_ = PathOf(part_path);
  fd_ = OpenOwnFile(path_, O_WRONLY | O_CREAT | O_TRUNC);
  return fd_ >= 0 && Update(prefix);
}

bool PrefixRecord::Update(int64_t prefix) {
  // One write of a fixed width replaces the whole content: a reader finds
  // either the old number or the new one.
  char text[24];
  int length = std::snprintf(text, sizeof(text), "%020lld\n",
                             static_cast<long long>(prefix));
  return fd_ >= 0 && pwrite(fd_, text, length, 0) == length;
}

void PrefixRecord::Remove() {
  if (fd_ < 0)
    return;
  close(fd_);
  fd_ = -1;
  unlink(path_.c_str());
}

void PrefixRecord::Settle(const std::string& part_path) {
  const std::string path = PathOf(part_path);
  int fd = OpenOwnFile(path, O_RDONLY);
  if (fd < 0)
    return;
  char text[24] = {};
  ssize_t n = read(fd, text, sizeof(text) - 1);
  close(fd);
  long long prefix = n > 0 ? std::strtoll(text, nullptr, 10) : 0;
  int part = OpenOwnFile(part_path, O_WRONLY);
  struct stat st;
  if (part >= 0 && fstat(part, &st) == 0) {
    // A file shorter than its record lost data: none of it is trusted.
    if (prefix < 0 || prefix > st.st_size)
      prefix = 0;
    if (ftruncate(part, prefix) != 0)
      unlink(part_path.c_str());
  }
  if (part >= 0)
    close(part);
  unlink(path.c_str());
}

}  // namespace cv_paxkit
