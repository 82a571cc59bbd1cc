#ifndef COMPONENTS_DOWNLOADER_PREFIX_RECORD_H_
#define COMPONENTS_DOWNLOADER_PREFIX_RECORD_H_

#include <cstdint>
#include <string>

namespace cv_paxkit {

// A small file beside a partial file that is fetched in ranges, saying how
// many bytes from its start are complete. The ranges land out of order, so
// the partial file's size says nothing about its data: a run that was killed
// leaves holes, and the next run resumes from the record instead.
//
// The record only ever names data whose writes have returned, so it holds
// when the process is killed. After a power loss it may name data the disk
// lost; the digest check then fails the file and it is fetched again.
class PrefixRecord {
 public:
  PrefixRecord() = default;
  ~PrefixRecord();
  PrefixRecord(const PrefixRecord&) = delete;
  PrefixRecord& operator=(const PrefixRecord&) = delete;

  // Creates the record of `part_path` saying `prefix`. False when it cannot
  // be written.
  bool Create(const std::string& part_path, int64_t prefix);
  // The first `prefix` bytes are complete. False when it cannot be written.
  bool Update(int64_t prefix);
  // Closes and deletes the record: the partial file's size holds again.
  void Remove();

  // Cuts the partial file at `part_path` back to what its record names
  // complete and deletes the record; a file without a record is left as it
  // is.
  static void Settle(const std::string& part_path);

  // The record's name beside the partial file at `part_path`.
  static std::string PathOf(const std::string& part_path);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_PREFIX_RECORD_H_
