#ifndef CHILD_UNZIPFULL_UNPACK_STEPS_H_
#define CHILD_UNZIPFULL_UNPACK_STEPS_H_

#include <cstdint>
#include <string>

#include "base/files/file_path.h"

namespace unzip {

// Reply texts shown to the player (output code 1).
extern const char16_t kNoLibraryText[];        // 7za.dll is absent
extern const char16_t kIncompleteFilesText[];  // no archive, missing volume

// The progress value sent for `done` of `total` bytes: the quotient, held
// at 0.99 while bytes remain, 1.0001 once everything is done. The kit
// reports the total before any progress, so a total of 0 means an archive
// without data bytes, which is complete.
float UnpackProgress(uint64_t done, uint64_t total);

// Deletes the files directly in `dir` whose text after the last "." (the
// whole name when there is none) is exactly "exe". Failures are ignored.
void DeleteExeFiles(const base::FilePath& dir);

// Finds the package archive under `dir` (recursively, files only, in the
// enumeration's order): the first file whose final extension is exactly
// ".001" or ".7z". For ".7z" `*stem` gets the base name without it, for
// ".001" it is cleared. False when there is none.
bool FindPackageArchive(const base::FilePath& dir,
                        base::FilePath* archive,
                        std::u16string* stem);

// The text for the player when the extraction kit fails with `code` (a
// bit7z::BitException code).
std::u16string ExtractionErrorText(int code);

}  // namespace unzip

#endif  // CHILD_UNZIPFULL_UNPACK_STEPS_H_
