#include "components/archive/engine/seven_zip_extractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "components/archive/engine/archive_layout.h"
#include "components/archive/engine/output_tree.h"
#include "components/archive/engine/parallel_extractor.h"
#include "components/archive/engine/volume_stream.h"

namespace sevenzip {

namespace {

// Progress is reported after at least this many new bytes.
constexpr uint64_t kProgressStep = 1 << 20;

struct ArchiveDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using ScopedArchive = std::unique_ptr<struct archive, ArchiveDeleter>;

la_ssize_t ReadCallback(struct archive*, void* data, const void** buffer) {
  return static_cast<VolumeStream*>(data)->Read(buffer);
}

la_int64_t SeekCallback(struct archive*,
                        void* data,
                        la_int64_t offset,
                        int whence) {
  return static_cast<VolumeStream*>(data)->Seek(offset, whence);
}

la_int64_t SkipCallback(struct archive*, void* data, la_int64_t request) {
  return static_cast<VolumeStream*>(data)->Skip(request);
}

// libarchive's text for the last failure; it may have none.
std::string ArchiveError(struct archive* a) {
  const char* text = archive_error_string(a);
  return text && *text ? text : "unknown archive error";
}

// Opens the 7z reader over `stream` (positioned at its start).
Result OpenReader(VolumeStream* stream,
                  ScopedArchive* out,
                  std::string* error) {
  if (stream->Seek(0, SEEK_SET) != 0) {
    *error = "cannot rewind the archive";
    return kCannotOpenArchive;
  }
  ScopedArchive a(archive_read_new());
  if (!a) {
    *error = "out of memory";
    return kDataError;
  }
  archive_read_support_format_7zip(a.get());
  archive_read_set_callback_data(a.get(), stream);
  archive_read_set_read_callback(a.get(), ReadCallback);
  archive_read_set_seek_callback(a.get(), SeekCallback);
  archive_read_set_skip_callback(a.get(), SkipCallback);
  if (archive_read_open1(a.get()) != ARCHIVE_OK) {
    *error = "cannot open the archive: " + ArchiveError(a.get());
    return kCannotOpenArchive;
  }
  *out = std::move(a);
  return kOk;
}

// Symbolic links are written as small files holding the link text, as on a
// system without links; the archive never creates a link in the output tree.
const char* LinkText(struct archive_entry* entry) {
  const char* text = archive_entry_symlink_utf8(entry);
  if (!text)
    text = archive_entry_symlink(entry);
  return text ? text : "";
}

timespec EntryMtime(struct archive_entry* entry) {
  timespec t;
  t.tv_sec = archive_entry_mtime(entry);
  t.tv_nsec = archive_entry_mtime_nsec(entry);
  return t;
}

// Reads the header of the item `index` of `items` (the archive's item list,
// in the reader's order); anything but OK and EOF is a failure, and so is
// an end before every listed item was read.
Result NextHeader(struct archive* a,
                  const std::vector<ItemLayout>& items,
                  size_t index,
                  struct archive_entry** entry,
                  bool* end,
                  std::string* error) {
  int r = archive_read_next_header(a, entry);
  *end = r == ARCHIVE_EOF;
  if (r != ARCHIVE_OK && r != ARCHIVE_EOF) {
    *error = "cannot read an item header: " + ArchiveError(a);
    return kDataError;
  }
  if (*end != (index == items.size())) {
    *error = "damaged headers: " + std::to_string(items.size()) +
             " items listed, " + std::to_string(index) + " readable";
    return kDataError;
  }
  return kOk;
}

class Unpacker {
 public:
  Unpacker(struct archive* a,
           const std::vector<ItemLayout>& items,
           OutputTree* tree,
           IExtractCallback* callback,
           uint64_t total,
           std::string* error)
      : a_(a),
        items_(items),
        tree_(tree),
        callback_(callback),
        total_(total),
        error_(error) {}

  Result Run() {
    for (size_t index = 0;; ++index) {
      struct archive_entry* entry = nullptr;
      bool end = false;
      Result result = NextHeader(a_, items_, index, &entry, &end, error_);
      if (result != kOk)
        return result;
      if (end)
        break;
      if (items_[index].is_anti)
        continue;  // a deletion: nothing to write
      result = UnpackItem(items_[index].name, entry);
      if (result != kOk)
        return result;
    }
    return tree_->FinishDirectories(error_);
  }

 private:
  // `name` is the item's stored name: the reader's own may be normalized.
  Result UnpackItem(const std::string& name, struct archive_entry* entry) {
    std::vector<std::string> parts;
    if (!SplitItemPath(name, &parts)) {
      *error_ = "unsafe item name";
      return kUnsafeEntry;
    }
    if (parts.empty())
      return kOk;  // "." names the output folder: nothing to write
    // Folders are announced without the trailing separator the reader adds.
    display_ = name;
    std::string announced(name);
    while (announced.size() > 1 && announced.back() == '/')
      announced.pop_back();
    callback_->OnItemBegin(announced.c_str());
    const bool has_mtime = archive_entry_mtime_is_set(entry);
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR:
        return tree_->MakeDirectory(parts, has_mtime, EntryMtime(entry),
                                    error_);
      case AE_IFREG:
        return UnpackFile(entry, parts, has_mtime, archive_entry_perm(entry));
      case AE_IFLNK:
        return UnpackLinkAsFile(entry, parts, has_mtime);
      default:
        // A pipe or device type (what a packer reading its standard input
        // records) is written as a plain file with the item's data and the
        // default permissions.
        return UnpackFile(entry, parts, has_mtime, 0);
    }
  }

  // `perm` 0 gives the default permissions.
  Result UnpackFile(struct archive_entry* entry,
                    const std::vector<std::string>& parts,
                    bool has_mtime,
                    uint32_t perm) {
    OutputTree::PendingFile file;
    Result result = tree_->BeginFile(parts, perm, &file, error_);
    if (result != kOk)
      return result;
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int r = archive_read_data_block(a_, &block, &size, &offset);
      if (r == ARCHIVE_EOF)
        break;
      if (r != ARCHIVE_OK) {
        // A CRC mismatch comes as a warning with the last block: the file
        // is dropped all the same.
        *error_ = display_ + ": " + ArchiveError(a_);
        tree_->Abandon(&file);
        return kDataError;
      }
      result = file.Write(offset, block, size, error_);
      if (result != kOk) {
        tree_->Abandon(&file);
        return result;
      }
      if (!Advance(size)) {
        tree_->Abandon(&file);
        return kCancelled;
      }
    }
    return tree_->Commit(&file, has_mtime, EntryMtime(entry), error_);
  }

  Result UnpackLinkAsFile(struct archive_entry* entry,
                          const std::vector<std::string>& parts,
                          bool has_mtime) {
    const char* text = LinkText(entry);
    OutputTree::PendingFile file;
    Result result = tree_->BeginFile(parts, 0644, &file, error_);
    if (result == kOk)
      result = file.Write(0, text, strlen(text), error_);
    if (result != kOk) {
      tree_->Abandon(&file);
      return result;
    }
    if (!Advance(strlen(text))) {
      tree_->Abandon(&file);
      return kCancelled;
    }
    return tree_->Commit(&file, has_mtime, EntryMtime(entry), error_);
  }

  // Counts `size` new bytes and reports them. The full total is never
  // reported from here: it means "done and verified" and is sent last.
  bool Advance(size_t size) {
    done_ += size;
    if (done_ >= total_ || done_ - reported_ < kProgressStep)
      return true;
    reported_ = done_;
    if (callback_->SetCompleted(done_))
      return true;
    *error_ = "cancelled";
    return false;
  }

  struct archive* a_;
  const std::vector<ItemLayout>& items_;
  OutputTree* tree_;
  IExtractCallback* callback_;
  const uint64_t total_;
  std::string* error_;
  uint64_t done_ = 0;
  uint64_t reported_ = 0;
  std::string display_;  // the name of the item being unpacked
};

// First pass: checks every item name and sums the bytes to unpack.
Result ScanItems(struct archive* a,
                 const std::vector<ItemLayout>& items,
                 uint64_t* total,
                 std::string* error) {
  *total = 0;
  for (size_t index = 0;; ++index) {
    struct archive_entry* entry = nullptr;
    bool end = false;
    Result result = NextHeader(a, items, index, &entry, &end, error);
    if (result != kOk)
      return result;
    if (end)
      return kOk;
    const std::string& name = items[index].name;
    std::vector<std::string> parts;
    if (!SplitItemPath(name, &parts)) {
      *error =
          "item \"" + name + "\" would be written outside the output directory";
      return kUnsafeEntry;
    }
    if (items[index].is_anti || parts.empty())
      continue;  // nothing is written for it
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR:
        break;
      case AE_IFLNK:
        *total += strlen(LinkText(entry));
        break;
      default:  // files, and other types written as files
        if (archive_entry_size(entry) > 0)
          *total += static_cast<uint64_t>(archive_entry_size(entry));
        break;
    }
  }
}

}  // namespace

SevenZipExtractor::SevenZipExtractor() = default;
SevenZipExtractor::~SevenZipExtractor() = default;

Result SevenZipExtractor::Extract(const char* archive_path,
                                  const char* output_dir,
                                  OverwriteMode mode,
                                  IExtractCallback* callback) {
  error_.clear();
  if (!archive_path || !output_dir || !callback || !*archive_path ||
      !*output_dir) {
    error_ = "missing argument";
    return kBadArgument;
  }
  // The 7z reader converts names through the locale's character set: give
  // this thread a UTF-8 one without touching the rest of the process.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(0);
  Result result = ExtractInLocale(archive_path, output_dir, mode, callback);
  if (utf8) {
    uselocale(previous);
    freelocale(utf8);
  }
  return result;
}

Result SevenZipExtractor::ExtractInLocale(const std::string& archive_path,
                                          const std::string& output_dir,
                                          OverwriteMode mode,
                                          IExtractCallback* callback) {
  VolumeStream stream;
  Result result = stream.Open(archive_path, &error_);
  if (result != kOk)
    return result;

  // Archives whose layout the parallel decoder takes are unpacked on several
  // threads; anything else goes through the general reader below.
  ArchiveLayout layout;
  result = ReadArchiveLayout(&stream, &layout, &error_);
  if (result != kOk)
    return result;
  // Refused before anything is written, under the method's own name: the
  // data may be sound.
  if (!layout.unsupported_method.empty()) {
    error_ = "unsupported method: " + layout.unsupported_method;
    return kDataError;
  }
  if (layout.parallel) {
    return ExtractLayout(layout, &stream, output_dir, mode, callback,
                         DecodeThreadsFor(layout), &error_);
  }

  uint64_t total = 0;
  {
    ScopedArchive a;
    result = OpenReader(&stream, &a, &error_);
    if (result != kOk)
      return result;
    result = ScanItems(a.get(), layout.items, &total, &error_);
    if (result != kOk)
      return result;
  }

  OutputTree tree;
  result = tree.Open(output_dir, mode, &error_);
  if (result != kOk)
    return result;
  ScopedArchive a;
  result = OpenReader(&stream, &a, &error_);
  if (result != kOk)
    return result;
  callback->SetTotal(total);
  Unpacker unpacker(a.get(), layout.items, &tree, callback, total, &error_);
  result = unpacker.Run();
  if (result != kOk)
    return result;
  if (!callback->SetCompleted(total)) {
    error_ = "cancelled";
    return kCancelled;
  }
  return kOk;
}

const char* SevenZipExtractor::GetErrorText() {
  return error_.c_str();
}

void SevenZipExtractor::Release() {
  delete this;
}

}  // namespace sevenzip
