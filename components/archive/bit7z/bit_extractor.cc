/*
 * Runs one extraction through the loaded library. extract() asks the library's factory for the
 * format's extractor object, owns it through a unique_ptr that calls Release on every way out, and
 * hands the library a bridge that forwards its total, progress and item calls to the functions set
 * on the extractor. A failed factory call or a failed extraction becomes a BitException.
 */
#include "components/archive/bit7z/bit_extractor.h"

#include "components/archive/bit7z/bit_exception.h"

namespace bit7z {

namespace {

// Forwards the library's callbacks to the extractor's functions.
class CallbackBridge final : public sevenzip::IExtractCallback {
 public:
  CallbackBridge(const TotalCallback& total,
                 const ProgressCallback& progress,
                 const FileCallback& file)
      : total_(total), progress_(progress), file_(file) {}

  void SetTotal(uint64_t total_bytes) override {
    if (total_)
      total_(total_bytes);
  }
  bool SetCompleted(uint64_t done_bytes) override {
    // With no progress function the extraction never stops early; otherwise the function's result
    // is passed back to the library.
    return progress_ ? progress_(done_bytes) : true;
  }
  void OnItemBegin(const char* utf8_name) override {
    if (file_)
      file_(utf8_name);
  }

 private:
  // References, not copies: the bridge lives only inside extract(), while the function members it
  // points at belong to the extractor.
  const TotalCallback& total_;
  const ProgressCallback& progress_;
  const FileCallback& file_;
};

struct ExtractorReleaser {
  void operator()(sevenzip::IExtractor* extractor) const {
    extractor->Release();
  }
};

}  // namespace

BitExtractor::BitExtractor(const Bit7zLibrary& library,
                           const BitInFormat& format)
    : library_(library), format_(format) {}

void BitExtractor::extract(const std::string& in_file,
                           const std::string& out_dir) const {
  void* object = nullptr;
  sevenzip::Result result =
      library_.CreateObject(format_.class_name(), &object);
  if (result != sevenzip::kOk || !object) {
    // A success result with a null object still throws, with kBadArgument as its code.
    throw BitException(
        "Failed to create the archive handler",
        result != sevenzip::kOk ? result : sevenzip::kBadArgument);
  }
  std::unique_ptr<sevenzip::IExtractor, ExtractorReleaser> extractor(
      static_cast<sevenzip::IExtractor*>(object));
  CallbackBridge bridge(total_callback_, progress_callback_, file_callback_);
  result = extractor->Extract(in_file.c_str(), out_dir.c_str(),
                              overwrite_mode_ == OverwriteMode::Overwrite
                                  ? sevenzip::kOverwriteAll
                                  : sevenzip::kOverwriteNone,
                              &bridge);
  if (result != sevenzip::kOk)
    throw BitException(extractor->GetErrorText(), result);
}

}  // namespace bit7z
