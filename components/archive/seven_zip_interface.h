#ifndef COMPONENTS_ARCHIVE_SEVEN_ZIP_INTERFACE_H_
#define COMPONENTS_ARCHIVE_SEVEN_ZIP_INTERFACE_H_

// The binary interface of the 7-Zip library file "7za.dll": one exported
// object factory, "CreateObject", and the two abstract classes below. Nothing
// crosses this boundary but plain values, C strings and these interfaces:
// failures are result codes plus a text, never exceptions.

#include <stdint.h>

namespace sevenzip {

// Name of the factory entry point and of the only class it makes.
inline constexpr char kCreateObjectName[] = "CreateObject";
inline constexpr char kExtractorClass7z[] = "7z.Extractor";
// Bumped whenever a virtual operation below changes.
inline constexpr uint32_t kInterfaceVersion = 1;

// Result codes of the factory and of IExtractor::Extract.
enum Result : int32_t {
  kOk = 0,
  kBadArgument = 1,        // unknown class or version, null argument
  kCannotOpenArchive = 2,  // archive file absent, unreadable or not a 7z file
  kMissingVolume = 3,      // a numbered volume of the set is absent
  kDataError = 4,          // damaged or truncated data, CRC mismatch
  kUnsafeEntry = 5,        // an item would land outside the output directory
  kDiskFull = 6,           // no space left while writing
  kWriteFailed = 7,        // the output could not be created or written
  kTargetExists = 8,       // an item exists and overwriting is off
  kCancelled = 9,          // the progress callback asked to stop
};

enum OverwriteMode : int32_t {
  kOverwriteNone = 0,  // an existing item fails the extraction
  kOverwriteAll = 1,   // existing files are replaced
};

// Called on the extracting thread, in this order: SetTotal once before any
// byte is written; OnItemBegin for each item as its extraction begins;
// SetCompleted with the unpacked bytes done so far. SetCompleted reports the
// full total only after every item has been written and verified, as the
// last call of a successful extraction.
class IExtractCallback {
 public:
  virtual void SetTotal(uint64_t total_bytes) = 0;
  // Returns false to cancel the extraction.
  virtual bool SetCompleted(uint64_t done_bytes) = 0;
  // `utf8_name` is the item's path as stored in the archive.
  virtual void OnItemBegin(const char* utf8_name) = 0;

 protected:
  ~IExtractCallback() = default;
};

class IExtractor {
 public:
  // Unpacks `archive_path` (the first volume "name.7z.001" of a numbered set,
  // or a single file) into `output_dir`; both are UTF-8 paths.
  virtual Result Extract(const char* archive_path,
                         const char* output_dir,
                         OverwriteMode mode,
                         IExtractCallback* callback) = 0;
  // English description of the last failure (never null; "" after success).
  virtual const char* GetErrorText() = 0;
  // Destroys the object.
  virtual void Release() = 0;

 protected:
  ~IExtractor() = default;
};

// Signature of "CreateObject": makes an object of `class_name` speaking
// `version` and stores it in `*object`.
using CreateObjectFunc = Result (*)(const char* class_name,
                                    uint32_t version,
                                    void** object);

}  // namespace sevenzip

#endif  // COMPONENTS_ARCHIVE_SEVEN_ZIP_INTERFACE_H_
