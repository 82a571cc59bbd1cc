/*
 * Writes a module's payload resources into a work folder and turns the setup cabinet into
 * setup.exe. ExtractPayloadResources passes an ExtractionRecord through
 * platform::EnumResourceNames to WritePayloadResource. That callback writes each resource with
 * WriteNewFile and records it as the archive or the cabinet by its name. The archive type is
 * enumerated first and must yield an archive before the cabinet type is tried. The cabinet is then
 * expanded and deleted, and the recorded paths are copied out, also on failure.
 */
#include "installer/bootstrap/payload_resources.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/posix/eintr_wrapper.h"
#include "base/strings/string_util.h"
#include "installer/bootstrap/setup_cab.h"

namespace installer {

namespace {

constexpr std::u16string_view kArchivePrefix = u"corvell-qv";
constexpr std::u16string_view kSetupPrefix = u"setup";
constexpr std::u16string_view kSetupFileName = u"setup.exe";

bool DeleteFileAt(const PathText& path) {
  NativePath native = ToNativePath(path.view());
  return native.ok && unlink(native.bytes) == 0;
}

}  // namespace

bool WriteNewFile(const PathText& path, const void* data, size_t size) {
  NativePath native = ToNativePath(path.view());
  if (!native.ok)
    return false;
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_TRUNC empties a file
  // already there; 0600 limits access to the owner.
  int fd = open(native.bytes,
                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  const char* bytes = static_cast<const char*>(data);
  bool ok = true;
  // One write; the system may take a large one in parts.
  while (size > 0) {
    ssize_t done = HANDLE_EINTR(write(fd, bytes, size));
    // A write of zero bytes counts as failure, so the loop cannot spin without progress.
    if (done <= 0) {
      ok = false;
      break;
    }
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  // A failing close fails the whole write.
  if (close(fd) != 0)
    ok = false;
  return ok;
}

bool WritePayloadResource(platform::ResourceModule module,
                          const platform::ResourceId& type,
                          const platform::ResourceId& name,
                          intptr_t param) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* record = reinterpret_cast<ExtractionRecord*>(param);
  if (!record)
    return false;
  platform::ResourceHandle resource =
      platform::FindResource(module, name, type);
  if (!resource || platform::SizeofResource(module, resource) < 1)
    return false;
  // The file is written under the resource's name, which must be a plain
  // file name: it may not lead out of the work folder.
  std::u16string_view file_name = name.text();
  // A numeric name has no text to use as a file name, and a slash or a dot name could lead outside
  // work_dir.
  if (name.is_number() || file_name.empty() || file_name == u"." ||
      file_name == u".." || file_name.find(u'/') != std::u16string_view::npos) {
    return false;
  }
  PathText path;
  if (!path.Copy(record->work_dir.view()) || !path.Append(file_name))
    return false;
  if (!WriteNewFile(path, platform::LoadResource(module, resource),
                    platform::SizeofResource(module, resource))) {
    return false;
  }
  // The kind is chosen by the name alone, whatever type is being enumerated.
  if (base::StartsWith(file_name, kArchivePrefix,
                       base::CompareCase::INSENSITIVE_ASCII))
    record->archive_path.Copy(path.view());
  else if (base::StartsWith(file_name, kSetupPrefix,
                            base::CompareCase::INSENSITIVE_ASCII))
    record->setup_path.Copy(path.view());
  else
    return false;  // the file stays written
  return true;
}

Result ExtractPayloadResources(platform::ResourceModule module,
                               const PathText& work_dir,
                               PathText* archive_path,
                               PathText* setup_path) {
  archive_path->Clear();
  setup_path->Clear();
  PathText setup_target;
  // The target path is built before anything is written, so a work folder too long for setup.exe
  // fails with nothing extracted.
  if (!setup_target.Copy(work_dir.view()) ||
      !setup_target.Append(kSetupFileName)) {
    return kPathTooLong;
  }
  ExtractionRecord record;
  record.work_dir.Copy(work_dir.view());
  intptr_t param = reinterpret_cast<intptr_t>(&record);

  Result result = kSuccess;
  // An enumeration that stops early, or one that records no archive, fails the archive step.
  if (!platform::EnumResourceNames(module, "B7", &WritePayloadResource,
                                   param) ||
      record.archive_path.empty()) {
    result = kArchiveResourcesFailed;
  } else if (!platform::EnumResourceNames(module, "BL", &WritePayloadResource,
                                          param)) {
    result = kSetupResourcesFailed;
  } else if (record.setup_path.empty()) {
    result = kNoSetupCabinet;
  } else {
    bool expanded = ExpandSetupCab(record.setup_path, setup_target);
    // The cabinet is deleted whether or not expansion worked. setup_path is cleared so that it
    // cannot name the deleted file.
    DeleteFileAt(record.setup_path);
    record.setup_path.Clear();
    if (!expanded) {
      result = kExpandSetupFailed;
    } else if (!record.setup_path.Copy(setup_target.view())) {
      DeleteFileAt(setup_target);
      result = kPathTooLong;
    }
  }
  // Copied out whatever the result, so after a later failure archive_path can still name a written
  // archive.
  archive_path->Copy(record.archive_path.view());
  setup_path->Copy(record.setup_path.view());
  return result;
}

}  // namespace installer
