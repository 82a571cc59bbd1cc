#include "launcher/patch_applier.h"

#include "launcher/patch_applier_internal.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "launcher/bz_update_helper.h"
#include "launcher/patch_log.h"
#include "platform/code_page.h"

namespace {

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A record name must stay below the game root: names are relative to it
// ("/" as separator, one leading "/" by convention) and may not climb out
// with "..". Both separators are checked so that a name written for the
// other platform cannot climb out either.
bool IsSafeRecordName(const char* name) {
  const char* p = name;
  while (*p) {
    const char* end = p;
    while (*end && *end != '/' && *end != '\\')
      ++end;
    if (end - p == 2 && p[0] == '.' && p[1] == '.')
      return false;
    p = *end ? end + 1 : end;
  }
  return true;
}

// Checks that the chunk list fills `length` bytes exactly.
bool IsValidChunkList(const uint8_t* chunks, uint64_t length) {
  uint64_t pos = 0;
  while (pos < length) {
    if (length - pos < 8)
      return false;
    uint64_t len = LoadU32(chunks + pos + 4);
    pos += 8;
    if (len > length - pos)
      return false;
    pos += len;
  }
  return true;
}

// Creates the parent directories of an added file: every directory that ends
// at a "/" after the first "/" of the record's part of the path.
void CreateParentDirectories(const std::string& root,
                             const std::string& target) {
  size_t first = target.find('/', root.size());
  if (first == std::string::npos)
    return;
  for (size_t pos = target.find('/', first + 1); pos != std::string::npos;
       pos = target.find('/', pos + 1)) {
    std::string dir = target.substr(0, pos);
    PatchLogInfo("new_dir:%s\n", dir.c_str());
    dir += '/';
    if (mkdir(dir.c_str(), 0755) == 0) {
      PatchLogInfo("Directory created successfully.\n");
    } else {
      int error = errno;
      struct stat st;
      if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        PatchLogError("Failed to create directory. Error code: %d\n", error);
    }
  }
}

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using ScopedFile = std::unique_ptr<FILE, FileCloser>;

}  // namespace

uint32_t PackVersion(const std::string& version) {
  int major = 0, minor = 0, build = 0;
  if (sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &build) != 3)
    return 0x01000000;
  return (static_cast<uint32_t>(major) & 0xFF) << 24 |
         (static_cast<uint32_t>(minor) & 0xFF) << 16 |
         (static_cast<uint32_t>(build) & 0xFFFF);
}

bool TruncateFile(FILE* file) {
  if (!file)
    return false;
  if (fflush(file) != 0)
    return false;
  off_t pos = ftello(file);
  if (pos < 0)
    return false;
  return ftruncate(fileno(file), pos) == 0;
}

bool SetFileLength(FILE* file, int64_t length) {
  fflush(file);
  struct stat st;
  int64_t current = fstat(fileno(file), &st) == 0 ? st.st_size : 0;
  PatchLogInfo("new_file_len: %lld %lld \n", static_cast<long long>(length),
               static_cast<long long>(current));
  if (current <= length)
    return true;
  if (fseeko(file, static_cast<off_t>(length), SEEK_SET) != 0) {
    PatchLogError("Failed to set file length");
    return false;
  }
  PatchLogInfo("new_file_len _TruncateFile: \n");
  if (!TruncateFile(file)) {
    PatchLogError("Failed to set file length");
    return false;
  }
  return true;
}

bool ApplyChunks(FILE* file, const uint8_t* chunks, uint32_t length) {
  bool ok = fseeko(file, 0, SEEK_SET) == 0;
  long count = 0;
  uint32_t sum = 0;
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t gap = LoadU32(chunks + pos);
    uint32_t len = LoadU32(chunks + pos + 4);
    pos += 8;
    if (ok && fseeko(file, static_cast<off_t>(gap), SEEK_CUR) != 0)
      ok = false;
    if (ok && len > 0 && fwrite(chunks + pos, 1, len, file) != len)
      ok = false;
    pos += len;
    ++count;
    sum += gap + len;
  }
  PatchLogInfo("共有%ld段被修改\n", count);
  PatchLogInfo("edit file len %u\n", sum);
  if (fflush(file) != 0)
    ok = false;
  return ok;
}

bool ApplySection(const std::string& file_name,
                  const std::string& root,
                  const UpdateSec* record,
                  size_t record_size) {
  if (record->tag != kSectionModify && record->tag != kSectionAdd) {
    PatchLogError("%s 含有不合法的数据节!\n", file_name.c_str());
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  const uint64_t name_len = record->name_len;
  if (name_len == 0 || 16 + name_len > record_size ||
      !memchr(record->name, 0, name_len)) {
    PatchLogError("%s 含有不合法的数据节!\n", file_name.c_str());
    return false;
  }
  const uint32_t data_len = LoadU32(bytes + 12 + name_len);
  const uint8_t* data = bytes + 16 + name_len;
  if (16 + name_len + data_len > record_size ||
      !IsSafeRecordName(record->name)) {
    PatchLogError("%s 含有不合法的数据节!\n", file_name.c_str());
    return false;
  }

  // The name cannot climb out of the root; symbolic links already under the
  // root were made by the player (a folder moved to another disk) and are
  // followed. A patch never makes a link of its own.
  const std::string target = root + record->name;
  // Clear read-only; the file may not exist yet.
  struct stat st;
  if (stat(target.c_str(), &st) == 0)
    chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR);

  ScopedFile file;
  if (record->tag == kSectionModify) {
    PatchLogInfo("[修改节]文件名:%s\n", target.c_str());
    if (!IsValidChunkList(data, data_len)) {
      PatchLogError("%s 含有不合法的数据节!\n", file_name.c_str());
      return false;
    }
    file.reset(fopen(target.c_str(), "r+b"));
    if (!file) {
      PatchLogError("打开 %s 文件失败\n", target.c_str());
      return false;
    }
    if (!ApplyChunks(file.get(), data, data_len)) {
      PatchLogError("写入 %s 文件失败\n", target.c_str());
      return false;
    }
    if (!SetFileLength(file.get(), record->new_length))
      return false;
  } else {
    PatchLogInfo("[添加节]文件名:%s\n", target.c_str());
    CreateParentDirectories(root, target);
    file.reset(fopen(target.c_str(), "wb"));
    if (!file) {
      PatchLogError("打开 %s 文件失败\n", target.c_str());
      return false;
    }
    if ((data_len > 0 && fwrite(data, 1, data_len, file.get()) != data_len) ||
        fflush(file.get()) != 0) {
      PatchLogError("写入 %s 文件失败\n", target.c_str());
      return false;
    }
    if (!SetFileLength(file.get(), data_len))
      return false;
  }
  if (fclose(file.release()) != 0) {
    PatchLogError("写入 %s 文件失败\n", target.c_str());
    return false;
  }
  return true;
}

bool ApplyPatchFile(const std::string& file_name,
                    uint32_t expected_version,
                    const std::string& download_dir,
                    const std::string& root,
                    ExePatchCallbackInterface* callback) {
  SetPatchLogSink(callback);
  PatchLogInfo("更新版本%s", file_name.c_str());
  printf("%s\n", download_dir.c_str());
  printf("%s\n", root.c_str());
  fflush(stdout);
  const std::u16string wide_name = platform::AnsiToUTF16(file_name);

  auto helper = std::make_unique<BzUpdateHelper>();
  const std::string path = download_dir + "/" + file_name;
  if (!helper->Open(expected_version, file_name, path)) {
    PatchLogError("%s", helper->error_text().c_str());
    PatchLogError("bzh open error");
    return false;
  }
  for (;;) {
    const UpdateSec* record = helper->ReadSection();
    if (helper->finished()) {
      PatchNotify(ExePatchCallbackInterface::kFinished,
                  u"更新完成" + wide_name);
      return true;
    }
    if (!record) {
      PatchLogError("%s", helper->error_text().c_str());
      return false;
    }
    PatchLogInfo("解压：%s", record->name);
    if (!ApplySection(file_name, root, record, helper->record_size())) {
      PatchLogError("更新中发生错误!");
      return false;
    }
  }
}
