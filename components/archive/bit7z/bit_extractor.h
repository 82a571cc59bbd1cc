#ifndef COMPONENTS_ARCHIVE_BIT7Z_BIT_EXTRACTOR_H_
#define COMPONENTS_ARCHIVE_BIT7Z_BIT_EXTRACTOR_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "components/archive/bit7z/bit7z_library.h"

namespace bit7z {

// Archive formats the extractor reads. Only 7z is supported by the library.
class BitInFormat {
 public:
  constexpr explicit BitInFormat(const char* class_name)
      : class_name_(class_name) {}
  const char* class_name() const { return class_name_; }

 private:
  const char* class_name_;
};

namespace BitFormat {
inline constexpr BitInFormat SevenZip{sevenzip::kExtractorClass7z};
}  // namespace BitFormat

enum class OverwriteMode {
  None,       // an existing file fails the extraction
  Overwrite,  // existing files are replaced
};

using TotalCallback = std::function<void(uint64_t total_size)>;
using ProgressCallback = std::function<bool(uint64_t processed_size)>;
using FileCallback = std::function<void(std::string utf8_name)>;

// Unpacks archives through the library. The callbacks run on the thread
// that calls extract(): the total first, before any byte is written; the
// file callback as each item begins; progress with the bytes done, the full
// total arriving last and only when everything was written and verified.
class BitExtractor {
 public:
  BitExtractor(const Bit7zLibrary& library, const BitInFormat& format);

  void setOverwriteMode(OverwriteMode mode) { overwrite_mode_ = mode; }
  void setTotalCallback(TotalCallback callback) {
    total_callback_ = std::move(callback);
  }
  void setProgressCallback(ProgressCallback callback) {
    progress_callback_ = std::move(callback);
  }
  void setFileCallback(FileCallback callback) {
    file_callback_ = std::move(callback);
  }

  // Unpacks `in_file` (a single archive or the ".001" volume of a numbered
  // set) into `out_dir`; both UTF-8. Throws BitException on failure, its
  // code being the library's sevenzip::Result.
  void extract(const std::string& in_file, const std::string& out_dir) const;

 private:
  const Bit7zLibrary& library_;
  BitInFormat format_;
  OverwriteMode overwrite_mode_ = OverwriteMode::None;
  TotalCallback total_callback_;
  ProgressCallback progress_callback_;
  FileCallback file_callback_;
};

}  // namespace bit7z

#endif  // COMPONENTS_ARCHIVE_BIT7Z_BIT_EXTRACTOR_H_
