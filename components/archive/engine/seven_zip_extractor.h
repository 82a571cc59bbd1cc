#ifndef COMPONENTS_ARCHIVE_ENGINE_SEVEN_ZIP_EXTRACTOR_H_
#define COMPONENTS_ARCHIVE_ENGINE_SEVEN_ZIP_EXTRACTOR_H_

#include <string>

#include "components/archive/seven_zip_interface.h"

namespace sevenzip {

// The 7z extractor behind "CreateObject".
//
// The item list is read from the archive's headers first (names as stored,
// deletion marks, the count every success must reach); damaged headers fail
// there. Archives whose folders the parallel decoder takes are unpacked by
// it; the others by libarchive's 7z reader in two passes: the first reads
// the entries only (no data is unpacked), checks every name and sums the
// sizes, so the total is known and an unsafe name is refused before
// anything is written; the second unpacks. A file is written under a
// temporary name and renamed to its own only after its last byte came with
// a matching CRC.
class SevenZipExtractor final : public IExtractor {
 public:
  SevenZipExtractor();
  ~SevenZipExtractor();

  Result Extract(const char* archive_path,
                 const char* output_dir,
                 OverwriteMode mode,
                 IExtractCallback* callback) override;
  const char* GetErrorText() override;
  void Release() override;

 private:
  Result ExtractInLocale(const std::string& archive_path,
                         const std::string& output_dir,
                         OverwriteMode mode,
                         IExtractCallback* callback);

  std::string error_;
};

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_ENGINE_SEVEN_ZIP_EXTRACTOR_H_
