#include "launcher/patch_applier.h"

#include "launcher/patch_applier_internal.h"

#include <fcntl.h>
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

// `path`, or the file it names when it is a symbolic link (which is
// followed like any other link the player made).
std::string FinalPath(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
    return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Copies every byte of `from` (read from its start) to `to` at its
// current position.
bool CopyFileBytes(int from, int to) {
  for (;;) {
    ssize_t copied = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (copied == 0)
      return true;
    if (copied > 0)
      continue;
    if (errno == EINTR)
      continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL)
      return false;
    break;  // Not supported here: copy through a buffer.
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return got == 0;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR)
        continue;
      if (put <= 0)
        return false;
      done += put;
    }
  }
}

// A new file beside `target` under a temporary name that replaces
// `target` on Commit; dropped without a Commit, it is deleted.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& target)
      : target_(target), path_(target + ".patching") {}
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() {
    if (!committed_) {
      file_.reset();
      unlink(path_.c_str());
    }
  }

  // `mode` 0: the mode of a new file.
  bool Open(mode_t mode) {
    unlink(path_.c_str());  // Left by an interrupted run.
    int fd = open(path_.c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
      return false;
    file_.reset(fdopen(fd, "w+b"));
    if (!file_) {
      close(fd);
      return false;
    }
    return mode == 0 || fchmod(fd, mode) == 0;
  }

  FILE* file() const { return file_.get(); }

  bool Commit() {
    bool ok = fflush(file_.get()) == 0 && fsync(fileno(file_.get())) == 0;
    ok = fclose(file_.release()) == 0 && ok;
    if (!ok || rename(path_.c_str(), target_.c_str()) != 0)
      return false;
    committed_ = true;
    return true;
  }

 private:
  const std::string target_;
  const std::string path_;
  ScopedFile file_;
  bool committed_ = false;
};

}  // namespace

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
  const std::string target = FinalPath(root + record->name);
  struct stat old_info;
  const bool exists = stat(target.c_str(), &old_info) == 0;
  // The result keeps the old file's mode, made writable for its owner.
  const mode_t mode = exists ? (old_info.st_mode & 07777) | S_IWUSR : 0;

  ScopedFile old_file;
  if (record->tag == kSectionModify) {
    PatchLogInfo("[修改节]文件名:%s\n", target.c_str());
    if (!IsValidChunkList(data, data_len)) {
      PatchLogError("%s 含有不合法的数据节!\n", file_name.c_str());
      return false;
    }
    old_file.reset(fopen(target.c_str(), "rbe"));
    if (!old_file || !exists || !S_ISREG(old_info.st_mode)) {
      PatchLogError("打开 %s 文件失败\n", target.c_str());
      return false;
    }
  } else {
    PatchLogInfo("[添加节]文件名:%s\n", target.c_str());
    CreateParentDirectories(root, target);
  }

  // Everything is written to a new file beside the old one, which is then
  // renamed over it: another name of the old file (a hard link, possibly
  // outside the game) keeps its bytes, and a failure leaves the old file.
  ReplacementFile replacement(target);
  if (!replacement.Open(mode)) {
    PatchLogError("打开 %s 文件失败\n", target.c_str());
    return false;
  }
  bool written;
  if (record->tag == kSectionModify) {
    written =
        CopyFileBytes(fileno(old_file.get()), fileno(replacement.file())) &&
        ApplyChunks(replacement.file(), data, data_len) &&
        SetFileLength(replacement.file(), record->new_length);
  } else {
    written = (data_len == 0 ||
               fwrite(data, 1, data_len, replacement.file()) == data_len) &&
              fflush(replacement.file()) == 0;
  }
  if (!written || !replacement.Commit()) {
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
