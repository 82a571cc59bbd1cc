#include "pansuite/utils/lzma_util.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <lzma.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "components/archive/engine/archive_layout.h"
#include "components/archive/engine/folder_reader.h"
#include "components/archive/engine/output_tree.h"
#include "components/archive/engine/volume_stream.h"

namespace installer {

namespace {

// Bytes asked of the archive file per read.
constexpr size_t kReadBufferSize = 1 << 20;
// Temporary files are named "<prefix><pid>-<n>.tmp".
constexpr char kTemporaryPrefix[] = ".setup-";

// The archive file as libarchive's seekable input.
struct ArchiveStream {
  int fd = -1;
  std::unique_ptr<char[]> buffer;
};

la_ssize_t ArchiveStreamRead(struct archive* reader,
                             void* data,
                             const void** buffer) {
  auto* stream = static_cast<ArchiveStream*>(data);
  *buffer = stream->buffer.get();
  ssize_t got =
      HANDLE_EINTR(read(stream->fd, stream->buffer.get(), kReadBufferSize));
  if (got < 0) {
    archive_set_error(reader, errno, "read failed: %s", strerror(errno));
    return ARCHIVE_FATAL;
  }
  return got;
}

la_int64_t ArchiveStreamSeek(struct archive* reader,
                             void* data,
                             la_int64_t offset,
                             int whence) {
  auto* stream = static_cast<ArchiveStream*>(data);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
    return ARCHIVE_FATAL;
  off_t position = lseek(stream->fd, offset, whence);
  if (position < 0) {
    archive_set_error(reader, errno, "seek failed: %s", strerror(errno));
    return ARCHIVE_FATAL;
  }
  return position;
}

la_int64_t ArchiveStreamSkip(struct archive* reader,
                             void* data,
                             la_int64_t request) {
  auto* stream = static_cast<ArchiveStream*>(data);
  if (lseek(stream->fd, request, SEEK_CUR) < 0)
    return 0;  // libarchive then reads over the gap
  return request;
}

struct ReaderDeleter {
  void operator()(struct archive* reader) const { archive_read_free(reader); }
};

struct FdCloser {
  void operator()(int* fd) const {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
};

// libarchive's status and text for the last failure, as one log suffix.
std::string ReaderError(struct archive* reader, int status) {
  const char* text = archive_error_string(reader);
  return std::to_string(status) + " (" + (text && *text ? text : "no text") +
         ")";
}

// Writes all of `data`; false with errno set when the system refuses, and
// with EIO when a write makes no progress without an error.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = HANDLE_EINTR(write(fd, data, size));
    if (written < 0) {
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Logs a failed write of an entry's bytes; returns the error as the result.
uint32_t WriteFailed(int error) {
  LOG(ERROR) << "Error returned by WriteFile: " << error;
  return static_cast<uint32_t>(error);
}

// Whether a folder of `layout` has a filter over PPMd.
bool HasFilterOverPpmd(const sevenzip::ArchiveLayout& layout) {
  for (const sevenzip::FolderLayout& folder : layout.folders) {
    if (folder.chain.size() > 1 &&
        folder.chain.back().kind == sevenzip::Method::kPpmd) {
      return true;
    }
  }
  return false;
}

// Creates a fresh temporary file with `mode` in `dir_fd` for the content of
// a file of that folder; -1 with errno set on failure.
int CreateTemporaryFile(int dir_fd, mode_t mode, std::string* name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = sevenzip::TemporaryFileName(kTemporaryPrefix, counter++);
    int fd = openat(dir_fd, name->c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

// Whether the file `name` of `dir_fd` may be replaced: 0, or the error
// creating it over the old one would give (a read-only file, a link, a
// folder).
int CheckReplaceable(int dir_fd, const std::string& name) {
  struct stat info;
  if (fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(info.st_mode))
    return ELOOP;
  if (S_ISDIR(info.st_mode))
    return EISDIR;
  if (faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS) != 0)
    return errno;
  return 0;
}

}  // namespace

uint32_t ExtractArchive(const base::FilePath& archive_path,
                        const base::FilePath& output_dir) {
  VLOG(1) << "Opening archive " << archive_path.value();
  LzmaArchive archive;
  uint32_t result = archive.Open(archive_path);
  if (result != 0) {
    LOG(ERROR) << "Unable to open install archive: " << archive_path.value()
               << ", error: " << result;
    return result;
  }
  VLOG(1) << "Uncompressing archive to path " << output_dir.value();
  result = archive.UnpackTo(output_dir);
  if (result != 0) {
    LOG(ERROR) << "Unable to uncompress archive: " << archive_path.value()
               << ", error: " << result;
  }
  archive.Close();
  return result;
}

LzmaArchive::LzmaArchive() = default;

LzmaArchive::~LzmaArchive() {
  Close();
}

uint32_t LzmaArchive::Open(const base::FilePath& archive_path) {
  Close();
  int fd = open(archive_path.value().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return static_cast<uint32_t>(errno);
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return EISDIR;
  }
  archive_fd_ = fd;
  return 0;
}

void LzmaArchive::Close() {
  if (archive_fd_ >= 0)
    close(archive_fd_);
  archive_fd_ = -1;
}

uint32_t LzmaArchive::UnpackTo(const base::FilePath& output_dir) {
  if (archive_fd_ < 0)
    return kArchiveInvalid;
  if (lseek(archive_fd_, 0, SEEK_SET) < 0)
    return kArchiveInvalid;

  // The item list comes from the headers themselves: the names as stored
  // (the reader's own are normalized), the deletion marks, and the count
  // that success must reach. Damaged headers, and an item without a name,
  // fail here, before anything is written and before the 7z reader reads
  // the headers in its own way.
  sevenzip::VolumeStream header_stream;
  sevenzip::ArchiveLayout layout;
  std::string header_error;
  sevenzip::Result header_result =
      header_stream.OpenDescriptor(archive_fd_, &header_error);
  if (header_result == sevenzip::kOk) {
    header_result =
        sevenzip::ReadArchiveLayout(&header_stream, &layout, &header_error);
  }
  if (header_result != sevenzip::kOk) {
    if (header_error == sevenzip::kNamelessItemError) {
      LOG(ERROR) << "Couldn't get file name";
    } else {
      LOG(ERROR) << "Error returned by SzArchiveOpen: " << header_result << " ("
                 << header_error << ")";
    }
    return kArchiveInvalid;
  }
  // Refused before anything is written, under the method's own name.
  if (!layout.unsupported_method.empty()) {
    LOG(ERROR) << "Error returned by SzExtract: unsupported method "
               << layout.unsupported_method;
    return kArchiveInvalid;
  }

  // libarchive's own filters over PPMd lose the end of the data: such
  // archives are read through the engine's folder reader, item by item from
  // the headers.
  if (HasFilterOverPpmd(layout)) {
    OpenOutputDir(output_dir);
    std::unique_ptr<int, FdCloser> output_dir_closer(&output_dir_fd_);
    uint32_t result = UnpackLayout(layout, &header_stream);
    output_dir_closer.reset();
    output_dir_.clear();
    return result;
  }

  ArchiveStream stream;
  stream.fd = archive_fd_;
  stream.buffer.reset(new char[kReadBufferSize]);
  std::unique_ptr<struct archive, ReaderDeleter> reader(archive_read_new());
  if (!reader)
    return kArchiveInvalid;
  archive_read_support_format_7zip(reader.get());
  archive_read_set_callback_data(reader.get(), &stream);
  archive_read_set_read_callback(reader.get(), ArchiveStreamRead);
  archive_read_set_seek_callback(reader.get(), ArchiveStreamSeek);
  archive_read_set_skip_callback(reader.get(), ArchiveStreamSkip);
  int status = archive_read_open1(reader.get());
  if (status != ARCHIVE_OK) {
    LOG(ERROR) << "Error returned by SzArchiveOpen: "
               << ReaderError(reader.get(), status);
    return kArchiveInvalid;
  }

  OpenOutputDir(output_dir);
  std::unique_ptr<int, FdCloser> output_dir_closer(&output_dir_fd_);

  uint32_t result = UnpackEntries(reader.get(), layout.items);

  output_dir_closer.reset();
  output_dir_.clear();
  return result;
}

uint32_t LzmaArchive::UnpackEntries(
    struct archive* reader,
    const std::vector<sevenzip::ItemLayout>& items) {
  // The 7z reader converts names through the thread's locale: give it a
  // UTF-8 one for the length of the extraction.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(0);

  uint32_t result = 0;
  for (size_t index = 0;; ++index) {
    struct archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF && index == items.size())
      break;
    if (status == ARCHIVE_EOF) {
      // Every item the headers list must be written for success.
      LOG(ERROR) << "Error returned by SzExtract: " << items.size()
                 << " items listed, " << index << " readable";
      result = kArchiveInvalid;
      break;
    }
    if (status != ARCHIVE_OK || index >= items.size()) {
      // The 7z reader reads the archive's headers with the first entry.
      LOG(ERROR) << (index == 0 ? "Error returned by SzArchiveOpen: "
                                : "Error returned by SzExtract: ")
                 << ReaderError(reader, status);
      result = kArchiveInvalid;
      break;
    }
    if (items[index].is_anti)
      continue;  // marks a deletion: nothing is created for it
    const std::string& name = items[index].name;
    std::vector<std::string> parts;
    if (!sevenzip::SplitItemPath(name, &parts)) {
      result = kArchiveInvalid;
      break;
    }
    if (parts.empty())
      continue;  // "./" and the like: the output directory itself
    result = WriteEntry(reader, entry, parts);
    if (result != 0)
      break;
  }

  if (utf8) {
    uselocale(previous);
    freelocale(utf8);
  }
  return result;
}

void LzmaArchive::OpenOutputDir(const base::FilePath& output_dir) {
  // The output directory is the caller's: it is opened as named, links
  // included; below it nothing is followed.
  output_dir_ = output_dir.StripTrailingSeparators();
  output_dir_fd_ =
      open(output_dir.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  output_dir_error_ = output_dir_fd_ < 0 ? errno : 0;
}

uint32_t LzmaArchive::WriteEntry(struct archive* reader,
                                 struct archive_entry* entry,
                                 const std::vector<std::string>& parts) {
  if (archive_entry_filetype(entry) == AE_IFDIR) {
    // A directory that cannot be made is not a failure of the extraction.
    CreateDirectoryOnce(PathOf(parts));
    return 0;
  }
  // Programs stay runnable: a file stored with an execute bit is made
  // 0755, every other file 0644. No other attribute is taken from the
  // archive.
  const mode_t mode = (archive_entry_filetype(entry) == AE_IFREG &&
                       (archive_entry_perm(entry) & 0111))
                          ? 0755
                          : 0644;
  struct timespec mtime;
  mtime.tv_sec = archive_entry_mtime(entry);
  mtime.tv_nsec = archive_entry_mtime_nsec(entry);
  return WriteFile(
      parts, mode, archive_entry_mtime_is_set(entry) ? &mtime : nullptr,
      [&](int fd) -> uint32_t {
        if (archive_entry_filetype(entry) == AE_IFLNK) {
          // A link is written as a file holding its text; no link is made.
          const char* text = archive_entry_symlink_utf8(entry);
          if (!text)
            text = archive_entry_symlink(entry);
          if (text && !WriteAll(fd, text, strlen(text)))
            return WriteFailed(errno);
          return 0;
        }
        int64_t position = 0;
        for (;;) {
          const void* block = nullptr;
          size_t size = 0;
          la_int64_t offset = 0;
          int status = archive_read_data_block(reader, &block, &size, &offset);
          if (status == ARCHIVE_EOF)
            break;
          if (status != ARCHIVE_OK) {
            // A data error or a CRC mismatch (reported with the entry's last
            // bytes): what was written of this entry is not its content, so
            // it never takes the entry's name.
            LOG(ERROR) << "Error returned by SzExtract: "
                       << ReaderError(reader, status);
            return kArchiveInvalid;
          }
          if (offset != position && lseek(fd, offset, SEEK_SET) < 0)
            return WriteFailed(errno);
          if (!WriteAll(fd, static_cast<const char*>(block), size))
            return WriteFailed(errno);
          position = offset + static_cast<int64_t>(size);
        }
        // A file that ends in a hole gets its full length.
        if (archive_entry_size_is_set(entry) &&
            archive_entry_size(entry) > position &&
            ftruncate(fd, archive_entry_size(entry)) != 0) {
          return WriteFailed(errno);
        }
        return 0;
      });
}

uint32_t LzmaArchive::UnpackLayout(const sevenzip::ArchiveLayout& layout,
                                   sevenzip::VolumeStream* stream) {
  std::unique_ptr<sevenzip::FolderReader> folder_reader;
  size_t folder = layout.folders.size();
  uint64_t folder_position = 0;
  std::vector<uint8_t> buffer;
  // Reads `size` bytes of `folder` at the reader's position into `buffer`.
  auto read = [&](size_t size) -> uint32_t {
    std::string error;
    buffer.resize(size);
    if (!folder_reader->Read(buffer.data(), size, &error)) {
      LOG(ERROR) << "Error returned by SzExtract: " << error;
      return kArchiveInvalid;
    }
    folder_position += size;
    return 0;
  };
  for (const sevenzip::ItemLayout& item : layout.items) {
    std::vector<std::string> parts;
    if (!sevenzip::SplitItemPath(item.name, &parts))
      return kArchiveInvalid;
    if (item.is_anti || parts.empty())
      continue;  // marks a deletion, or names the output directory
    if (item.is_dir) {
      CreateDirectoryOnce(PathOf(parts));
      continue;
    }
    const mode_t mode = (item.perm & 0111) ? 0755 : 0644;
    struct timespec mtime;
    mtime.tv_sec = item.mtime_sec;
    mtime.tv_nsec = item.mtime_nsec;
    uint32_t result = WriteFile(
        parts, mode, item.has_mtime ? &mtime : nullptr,
        [&](int fd) -> uint32_t {
          if (!item.has_stream)
            return 0;
          const sevenzip::StreamLayout& data = layout.streams[item.stream];
          if (data.folder != folder) {
            folder = data.folder;
            folder_position = 0;
            folder_reader = std::make_unique<sevenzip::FolderReader>();
            std::string error;
            if (!folder_reader->Open(stream, layout.folders[folder], &error)) {
              LOG(ERROR) << "Error returned by SzExtract: " << error;
              return kArchiveInvalid;
            }
          }
          // Data of items that are not written is passed over.
          while (folder_position < data.offset) {
            uint32_t skipped = read(static_cast<size_t>(std::min<uint64_t>(
                kReadBufferSize, data.offset - folder_position)));
            if (skipped != 0)
              return skipped;
          }
          uint32_t crc = 0;
          for (uint64_t left = data.size; left > 0;) {
            const size_t size =
                static_cast<size_t>(std::min<uint64_t>(kReadBufferSize, left));
            uint32_t got = read(size);
            if (got != 0)
              return got;
            crc = lzma_crc32(buffer.data(), size, crc);
            if (!WriteAll(fd, reinterpret_cast<const char*>(buffer.data()),
                          size)) {
              return WriteFailed(errno);
            }
            left -= size;
          }
          if (data.has_crc && crc != data.crc) {
            LOG(ERROR) << "Error returned by SzExtract: CRC mismatch in "
                       << item.name;
            return kArchiveInvalid;
          }
          return 0;
        });
    if (result != 0)
      return result;
  }
  return 0;
}

base::FilePath LzmaArchive::PathOf(const std::vector<std::string>& parts) {
  base::FilePath path = output_dir_;
  for (const std::string& part : parts)
    path = path.Append(part);
  return path;
}

uint32_t LzmaArchive::WriteFile(
    const std::vector<std::string>& parts,
    mode_t mode,
    const struct timespec* mtime,
    const std::function<uint32_t(int fd)>& write_data) {
  const base::FilePath path = PathOf(parts);
  // A missing parent makes the creation below fail.
  CreateDirectoryOnce(path.DirName());

  int dir_fd = OpenOutputSubdir(parts, parts.size() - 1, /*create=*/false);
  if (dir_fd < 0) {
    int error = errno;
    LOG(ERROR) << "Error returned by CreateFile: " << error;
    return static_cast<uint32_t>(error);
  }
  std::unique_ptr<int, FdCloser> dir_closer(dir_fd != output_dir_fd_ ? &dir_fd
                                                                     : nullptr);
  // The first file written into a folder removes what a setup that was
  // killed left there of the files it was writing.
  if (folders_swept_.insert(path.DirName()).second)
    sevenzip::RemoveStaleTemporaryFiles(dir_fd, kTemporaryPrefix);
  // The new content goes to a temporary file beside the old one, which it
  // replaces only once complete: a process running from the old file keeps
  // it whole, and a failure leaves it as it was.
  const std::string& name = parts.back();
  std::string temp_name;
  int fd = -1;
  int open_error = CheckReplaceable(dir_fd, name);
  if (open_error == 0) {
    fd = CreateTemporaryFile(dir_fd, mode, &temp_name);
    open_error = errno;
  }
  if (fd < 0) {
    LOG(ERROR) << "Error returned by CreateFile: " << open_error;
    return static_cast<uint32_t>(open_error);
  }

  auto fail = [&](const char* what, int error) {
    if (fd >= 0)
      close(fd);
    unlinkat(dir_fd, temp_name.c_str(), 0);
    if (what)
      LOG(ERROR) << what << error;
    return static_cast<uint32_t>(error);
  };

  // The data's own failures are logged where they happen.
  uint32_t result = write_data(fd);
  if (result != 0)
    return fail(nullptr, static_cast<int>(result));

  // The creation mask does not cut the mode.
  if (fchmod(fd, mode) != 0)
    return fail("Error returned by WriteFile: ", errno);

  if (mtime) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = *mtime;
    if (futimens(fd, times) != 0)
      return fail("Error returned by SetFileTime: ", errno);
  }

  int closing = fd;
  fd = -1;
  if (close(closing) != 0)
    return fail("Error returned by CloseHandle: ", errno);
  if (renameat(dir_fd, temp_name.c_str(), dir_fd, name.c_str()) != 0)
    return fail("Error returned by CreateFile: ", errno);
  return 0;
}

int LzmaArchive::OpenOutputSubdir(const std::vector<std::string>& parts,
                                  size_t count,
                                  bool create) {
  if (output_dir_fd_ < 0) {
    errno = output_dir_error_;
    return -1;
  }
  int fd = output_dir_fd_;
  for (size_t i = 0; i < count; ++i) {
    if (create && mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      int error = errno;
      if (fd != output_dir_fd_)
        close(fd);
      errno = error;
      return -1;
    }
    int next = openat(fd, parts[i].c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    if (fd != output_dir_fd_)
      close(fd);
    if (next < 0) {
      errno = error;
      return -1;
    }
    fd = next;
  }
  return fd;
}

bool LzmaArchive::CreateDirectoryOnce(const base::FilePath& directory) {
  if (directories_created_.count(directory))
    return true;
  bool created;
  if (!output_dir_.empty() &&
      (directory == output_dir_ || output_dir_.IsParent(directory))) {
    // Inside the output directory: no link is followed.
    base::FilePath relative;
    output_dir_.AppendRelativePath(directory, &relative);
    std::vector<std::string> parts;
    if (!relative.empty())
      parts = relative.GetComponents();
    int fd = OpenOutputSubdir(parts, parts.size(), /*create=*/true);
    created = fd >= 0;
    if (created && fd != output_dir_fd_)
      close(fd);
  } else {
    created = base::CreateDirectory(directory);
  }
  if (created)
    directories_created_.insert(directory);
  return created;
}

}  // namespace installer
