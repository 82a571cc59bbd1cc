/*
 * Holds the unpack steps that need no extraction-kit state. They turn byte counts into a progress
 * value, clear executables out of the download folder, pick the archive to extract, and choose the
 * player's text for a kit error code. The task's job calls DeleteExeFiles, then
 * FindPackageArchive, then UnpackProgress from the kit's progress callback, and
 * ExtractionErrorText whenever the kit throws.
 */
#include "child_unzipfull/unpack_steps.h"

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"
#include "components/archive/bit7z/bit_exception.h"
#include "components/archive/seven_zip_interface.h"

namespace unzip {

const char16_t kNoLibraryText[] = u"解压失败，7za.dll不存在";
const char16_t kIncompleteFilesText[] = u"解压失败，文件不全，请重新下载。";

namespace {

const char16_t kDamagedText[] = u"解压失败，安装包已损坏，请重新下载。";
const char16_t kDiskFullText[] = u"解压失败，磁盘空间不足，请清理磁盘后重试。";
const char16_t kWriteFailedText[] =
    u"解压失败，无法写入游戏目录，请检查目录权限后重试。";
const char16_t kLoadFailedText[] = u"解压失败，无法加载7za.dll";
const char16_t kOtherFailureText[] = u"解压失败，请重试。";

// Sent while bytes remain, so the value never passes 1 early; the task reads a value above 1 as
// completion.
constexpr float kHoldProgress = 0.99f;
// Just above 1, so the task's progress > 1.0f test marks the end of the extraction.
constexpr float kCompleteProgress = 1.0001f;

}  // namespace

float UnpackProgress(uint64_t done, uint64_t total) {
  if (total == 0)
    return kCompleteProgress;
  // Divided in double, then narrowed to float. For 2^33 - 1 of 2^33 the float rounds to 1.0, yet
  // the done < total test below still holds it at 0.99.
  float p = static_cast<float>(static_cast<double>(done) /
                               static_cast<double>(total));
  // Example: 995 of 1000 gives 0.995, which is above 0.99 with 5 bytes left, so 0.99 is sent. Once
  // done reaches total, even 1001 of 1000 gives 1.0001.
  if (p > 0.99 && done < total)
    p = kHoldProgress;
  else if (done >= total)
    p = kCompleteProgress;
  return p;
}

void DeleteExeFiles(const base::FilePath& dir) {
  base::FileEnumerator files(dir, /*recursive=*/false,
                             base::FileEnumerator::FILES);
  for (base::FilePath path = files.Next(); !path.empty(); path = files.Next()) {
    if (files.GetInfo().IsDirectory())
      continue;
    const std::string name = path.BaseName().value();
    const size_t dot = name.rfind('.');
    // A name without a dot is compared whole, so a file named exe goes too. The compare is
    // case-sensitive, so tool.EXE stays.
    const std::string extension =
        dot == std::string::npos ? name : name.substr(dot + 1);
    // The result of the deletion is not checked; a file that cannot be removed is left in place.
    if (extension == "exe")
      base::DeleteFile(dir.Append(name));
  }
}

bool FindPackageArchive(const base::FilePath& dir,
                        base::FilePath* archive,
                        std::u16string* stem) {
  // Links to folders are not followed.
  base::FileEnumerator files(
      dir, /*recursive=*/true,
      base::FileEnumerator::FILES | base::FileEnumerator::SHOW_SYM_LINKS, "*");
  for (base::FilePath path = files.Next(); !path.empty(); path = files.Next()) {
    // A link to a folder is listed as a link, yet it is a folder, not a file.
    if (base::DirectoryExists(path))
      continue;
    const std::string name = path.BaseName().value();
    const size_t dot = name.rfind('.');
    // Names without a dot are skipped, so a file named just 7z is never the archive.
    if (dot == std::string::npos)
      continue;
    // Only the text from the last dot counts: game.7z.001 gives .001, and my.pkg.7z gives .7z with
    // the stem my.pkg.
    const std::string extension = name.substr(dot);
    // The first match in enumeration order wins. For a split archive the first volume goes to the
    // kit and the stem is cleared, so the task later sends no name output.
    if (extension == ".001") {
      *archive = path;
      stem->clear();
      return true;
    }
    if (extension == ".7z") {
      *archive = path;
      *stem = base::UTF8ToUTF16(name.substr(0, dot));
      return true;
    }
  }
  return false;
}

// Codes are grouped by what the player can do: download again, free disk space or check folder
// rights. Codes without a case of their own get the general retry text.
std::u16string ExtractionErrorText(int code) {
  switch (code) {
    case sevenzip::kMissingVolume:
      return kIncompleteFilesText;
    case sevenzip::kCannotOpenArchive:
    case sevenzip::kDataError:
    case sevenzip::kUnsafeEntry:
      return kDamagedText;
    case sevenzip::kDiskFull:
      return kDiskFullText;
    case sevenzip::kWriteFailed:
    case sevenzip::kTargetExists:
      return kWriteFailedText;
    case bit7z::kLoadLibraryFailed:
    case bit7z::kCreateObjectMissing:
      return kLoadFailedText;
    default:
      return kOtherFailureText;
  }
}

}  // namespace unzip
