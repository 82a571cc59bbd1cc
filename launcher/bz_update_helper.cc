/*
 * Reads one patch file. Open checks a plain 12-byte head of three little-endian words (the magic,
 * then the version against the expected one) and opens a bzip2 reader on what follows. Each
 * ReadSection call then decompresses one record into buffer_ and returns it viewed as an
 * UpdateSec. Errors are appended to error_text_, and the end of the stream sets finished_.
 */
#include "launcher/bz_update_helper.h"

#include <bzlib.h>

#include <cstdarg>
#include <cstring>
#include <new>

#include "launcher/patch_log.h"
#include "launcher/rz2_format.h"

namespace {

// Records are read in steps of this size so that the buffer only grows as
// far as the stream really reaches.
constexpr size_t kReadStep = 1 << 20;
// Bytes read first for a record: three 32-bit words plus the first byte of the name.
constexpr size_t kHeadSize = 13;

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

BzUpdateHelper::BzUpdateHelper() = default;

BzUpdateHelper::~BzUpdateHelper() {
  if (bz_file_) {
    int bz_error = BZ_OK;
    // The bzip2 reader is closed before the FILE it reads from.
    BZ2_bzReadClose(&bz_error, bz_file_);
  }
  if (file_)
    fclose(file_);
}

void BzUpdateHelper::AppendError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  error_text_ += text;
}

bool BzUpdateHelper::Open(uint32_t expected_version,
                          const std::string& display_name,
                          const std::string& path) {
  expected_version_ = expected_version;
  display_name_ = display_name;
  file_ = fopen(path.c_str(), "rb");
  if (!file_) {
    // This failure goes to the patch log with the full path, not into error_text().
    PatchLogError("打开 %s 文件失败\n", path.c_str());
    return false;
  }
  uint8_t head[12];
  if (fread(head, 1, sizeof(head), file_) != sizeof(head)) {
    AppendError("读取 %s 文件头信息失败", display_name_.c_str());
    return false;
  }
  for (int i = 0; i < 3; ++i)
    header_[i] = LoadU32(head + 4 * i);
  if (header_[0] != kPatchMagic) {
    AppendError("%s 不是合法的更新文件", display_name_.c_str());
    return false;
  }
  if (header_[1] != expected_version_) {
    AppendError("%s 版本号不正确!", display_name_.c_str());
    return false;
  }
  int bz_error = BZ_OK;
  // small=0, verbosity 0 and no unused bytes, so the reader starts at the file position just past
  // the 12-byte head.
  bz_file_ = BZ2_bzReadOpen(&bz_error, file_, 0, 0, nullptr, 0);
  if (bz_error == BZ_OK && bz_file_)
    return true;
  switch (bz_error) {
    case BZ_CONFIG_ERROR:
      AppendError("%s BZ_CONFIG_ERROR!", display_name_.c_str());
      break;
    case BZ_PARAM_ERROR:
      AppendError("%s BZ_PARAM_ERROR!", display_name_.c_str());
      break;
    case BZ_IO_ERROR:
      AppendError("%s ferror(f) is nonzero!", display_name_.c_str());
      break;
    case BZ_MEM_ERROR:
      AppendError("%s 解压内存不足!", display_name_.c_str());
      break;
    default:
      break;
  }
  if (bz_file_) {
    BZ2_bzReadClose(&bz_error, bz_file_);
    bz_file_ = nullptr;
  }
  return false;
}

void BzUpdateHelper::ResetBuffer() {
  // Leaves exactly 13 zero bytes, so every record starts from a fresh head area.
  buffer_.assign(kHeadSize, 0);
}

size_t BzUpdateHelper::ReadInto(size_t offset, uint64_t count, int* status) {
  *status = BZ_OK;
  size_t done = 0;
  try {
    while (done < count) {
      // Steps of at most 1 MiB; e.g. a count of 2.5 MiB reads 1, 1 and 0.5 MiB, growing the buffer
      // before each step.
      size_t step =
          static_cast<size_t>(std::min<uint64_t>(kReadStep, count - done));
      if (buffer_.size() < offset + done + step)
        buffer_.resize(offset + done + step);
      int got = BZ2_bzRead(status, bz_file_, buffer_.data() + offset + done,
                           static_cast<int>(step));
      if (got > 0)
        done += static_cast<size_t>(got);
      // A short read or any status other than BZ_OK, BZ_STREAM_END included, stops the loop; the
      // caller judges by the returned count and status.
      if (*status != BZ_OK || got < static_cast<int>(step))
        break;
    }
  } catch (const std::bad_alloc&) {
    *status = BZ_MEM_ERROR;
  }
  return done;
}

const UpdateSec* BzUpdateHelper::ReadSection() {
  ResetBuffer();
  // The previous record ended the stream, so this call only reports the end.
  if (stream_ended_) {
    finished_ = true;
    return nullptr;
  }

  // Head: tag, new length, name length and the name's first byte.
  int status = BZ_OK;
  size_t got = ReadInto(0, kHeadSize, &status);
  if (status == BZ_STREAM_END) {
    finished_ = true;
    return nullptr;
  }
  if (status != BZ_OK || got < kHeadSize) {
    AppendError(status == BZ_MEM_ERROR ? "内存不足, 读取UpdateSec头出错"
                                       : "读取UpdateSec头出错");
    return nullptr;
  }
  const uint64_t name_len = LoadU32(buffer_.data() + 8);
  if (name_len == 0) {
    AppendError("%s 含有不合法的数据节!", display_name_.c_str());
    return nullptr;
  }

  // The rest of the name and the data length.
  const uint64_t name_rest = name_len + 3;
  got = ReadInto(kHeadSize, name_rest, &status);
  bool ok = got == name_rest && (status == BZ_OK || status == BZ_STREAM_END);
  if (!ok) {
    AppendError(status == BZ_MEM_ERROR ? "内存不足, 读取UpdateSec 长度出错"
                                       : "读取UpdateSec 长度出错");
    return nullptr;
  }
  if (status == BZ_STREAM_END)
    stream_ended_ = true;
  buffer_.resize(kHeadSize + name_rest);
  // The name, at bytes 12 to 11 + name_len, must hold a NUL so that record->name reads as a C
  // string.
  if (!memchr(buffer_.data() + 12, 0, name_len)) {
    AppendError("%s 含有不合法的数据节!", display_name_.c_str());
    return nullptr;
  }

  // The data.
  const uint64_t data_len = LoadU32(buffer_.data() + 12 + name_len);
  const size_t data_offset = 16 + name_len;
  if (data_len > 0) {
    // If the stream already ended after the length, a nonzero data length cannot be met and the
    // record fails.
    got = stream_ended_ ? 0 : ReadInto(data_offset, data_len, &status);
    if (got != data_len) {
      AppendError(status == BZ_MEM_ERROR ? "内存不足, 读取UpdateSec Data出错"
                                         : "读取UpdateSec Data出错");
      return nullptr;
    }
    if (status == BZ_STREAM_END)
      stream_ended_ = true;
  }
  // Trims the buffer to the record: with name_len 5 and data_len 100 that is 21 + 100 = 121 bytes.
  buffer_.resize(data_offset + data_len);
  const auto* record = reinterpret_cast<const UpdateSec*>(buffer_.data());
  PatchLogInfo("GetUpdateSec %s, len %d\n", record->name,
               static_cast<int>(data_len));
  return record;
}
