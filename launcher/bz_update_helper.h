#ifndef LAUNCHER_BZ_UPDATE_HELPER_H_
#define LAUNCHER_BZ_UPDATE_HELPER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/rz2_format.h"

// Reads one patch file: checks its head, then hands out its records one at a
// time through the bzip2 stdio reader. One instance per patch file.
class BzUpdateHelper {
 public:
  BzUpdateHelper();
  virtual ~BzUpdateHelper();
  BzUpdateHelper(const BzUpdateHelper&) = delete;
  BzUpdateHelper& operator=(const BzUpdateHelper&) = delete;

  bool Open(uint32_t expected_version,
            const std::string& display_name,
            const std::string& path);

  // The next record (valid until the next call), or null at the end of the
  // stream (finished() is then true) or on an error (error_text() says why).
  const UpdateSec* ReadSection();

  void ResetBuffer();

  bool finished() const { return finished_; }
  const std::string& error_text() const { return error_text_; }
  // Bytes of the record returned last.
  size_t record_size() const { return buffer_.size(); }

 private:
  // Reads up to `count` bytes at buffer_[offset], growing the buffer as the
  // bytes arrive rather than up front, so a bogus length in a damaged record
  // never reserves more memory than the stream holds. Returns the bytes read
  // and stores the reader's last status in `status`.
  size_t ReadInto(size_t offset, uint64_t count, int* status);
  void AppendError(const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  uint32_t expected_version_ = 0;
  FILE* file_ = nullptr;
  void* bz_file_ = nullptr;  // The bzip2 stdio reader (BZFILE*).
  uint32_t header_[3] = {0, 0, 0};
  std::string display_name_;
  std::string error_text_;
  std::vector<uint8_t> buffer_;
  bool finished_ = false;
  // The reader met the end of the stream together with the last record's
  // bytes; that record is handed out and the next call finishes.
  bool stream_ended_ = false;
};

#endif  // LAUNCHER_BZ_UPDATE_HELPER_H_
