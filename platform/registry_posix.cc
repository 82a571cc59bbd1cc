/*
 * Answers registry queries from a per-hive text file in the export form. RegQueryValue locates the
 * file with RegistryHiveFile and reads it whole and bounded with ReadHiveFile. It decodes the
 * bytes from UTF-16LE or UTF-8 into UTF-16, then scans the text line by line in FindValue.
 * FindValue tracks whether the current section is the asked key and parses matching lines with
 * ParseData into the bytes the caller receives. Each query reads and parses the file anew; no
 * state is kept between calls.
 */
#include "platform/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"

namespace platform {

namespace {

// A hive file is a few kilobytes; a larger one is not read.
constexpr size_t kMaxHiveFileSize = 1024 * 1024;

// Reads the hive file `file` when it is a regular file of at most
// kMaxHiveFileSize bytes. Opening does not wait (a FIFO answers at once and
// is refused), and a file that grows past the bound while it is read is
// refused too.
bool ReadHiveFile(const base::FilePath& file, std::string* bytes) {
  bytes->clear();
  // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO; O_CLOEXEC keeps the
  // descriptor out of programs started by exec.
  int fd = open(file.value().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info;
  // The fstat size rejects a large file before any read; the per-chunk check below also bounds a
  // file that grows or reports a wrong size.
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= kMaxHiveFileSize;
  char buffer[16384];
  while (ok) {
    ssize_t got = read(fd, buffer, sizeof(buffer));
    // An interrupted read is retried rather than taken as the end.
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      // Zero is end of file and success; any other negative count is a failure.
      ok = got == 0;
      break;
    }
    bytes->append(buffer, static_cast<size_t>(got));
    // Checked after each chunk, so at most one 16 KiB chunk past the bound is held before
    // refusing.
    ok = bytes->size() <= kMaxHiveFileSize;
  }
  close(fd);
  if (!ok)
    bytes->clear();
  return ok;
}

// A parsed value: its registry type and its bytes already in the layout RegQueryValue copies out.
struct Value {
  uint32_t type = kRegNone;
  std::string bytes;
};

// Strips blanks and tabs at both ends and a carriage return at the end, so CRLF lines compare like
// LF lines.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) {
    s.remove_suffix(1);
  }
  return s;
}

char16_t Fold(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Only ASCII A to Z are folded; every other code unit must match exactly.
bool EqualsFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i]))
      return false;
  }
  return true;
}

// A key path without separators at its ends and without the hive's name.
std::u16string_view NormalizeKey(std::u16string_view path,
                                 std::u16string_view hive_name) {
  path = Trim(path);
  while (!path.empty() && path.front() == u'\\')
    path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\')
    path.remove_suffix(1);
  // The hive name is removed only when a separator or the end follows it, so "HKEY_CURRENT_USERX"
  // stays whole.
  if (path.size() >= hive_name.size() &&
      EqualsFolded(path.substr(0, hive_name.size()), hive_name) &&
      (path.size() == hive_name.size() || path[hive_name.size()] == u'\\')) {
    // When the path is exactly the hive name, min keeps the removal in bounds and the path becomes
    // empty.
    path.remove_prefix(std::min(path.size(), hive_name.size() + 1));
  }
  return path;
}

// A quoted text at the start of `s` ("..." with \\ and \"); the rest of
// `s` after it in `rest`.
std::optional<std::u16string> ReadQuoted(std::u16string_view s,
                                         std::u16string_view* rest) {
  if (s.empty() || s.front() != u'"')
    return std::nullopt;
  std::u16string text;
  for (size_t i = 1; i < s.size(); ++i) {
    // A backslash takes the next unit literally, so \" adds a quote without closing the text.
    if (s[i] == u'\\' && i + 1 < s.size()) {
      text.push_back(s[++i]);
    } else if (s[i] == u'"') {
      *rest = s.substr(i + 1);
      return text;
    } else {
      text.push_back(s[i]);
    }
  }
  // Without a closing quote there is no quoted text.
  return std::nullopt;
}

std::optional<Value> ParseData(std::u16string_view data) {
  data = Trim(data);
  Value value;
  if (!data.empty() && data.front() == u'"') {
    std::u16string_view rest;
    std::optional<std::u16string> text = ReadQuoted(data, &rest);
    // Anything but blanks after the closing quote makes the data invalid.
    if (!text || !Trim(rest).empty())
      return std::nullopt;
    value.type = kRegSz;
    // Each UTF-16 unit is stored low byte first, then two NUL bytes; "0" becomes the four bytes 30
    // 00 00 00.
    for (char16_t unit : *text) {
      value.bytes.push_back(static_cast<char>(unit & 0xFF));
      value.bytes.push_back(static_cast<char>(unit >> 8));
    }
    value.bytes.append(2, '\0');
    return value;
  }
  constexpr std::u16string_view kDword = u"dword:";
  // One to eight hex digits, so the number always fits in 32 bits without overflow.
  if (data.size() > kDword.size() && data.size() <= kDword.size() + 8 &&
      EqualsFolded(data.substr(0, kDword.size()), kDword)) {
    uint32_t number = 0;
    for (char16_t c : data.substr(kDword.size())) {
      char16_t f = Fold(c);
      uint32_t digit;
      if (f >= u'0' && f <= u'9')
        digit = f - u'0';
      else if (f >= u'a' && f <= u'f')
        digit = f - u'a' + 10;
      else
        return std::nullopt;
      number = number * 16 + digit;
    }
    value.type = kRegDword;
    // Little-endian: dword:0000002a gives 2A 00 00 00.
    for (int i = 0; i < 4; ++i)
      value.bytes.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return value;
  }
  return std::nullopt;
}

std::u16string_view HiveName(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::kCurrentUser:
      return u"HKEY_CURRENT_USER";
  }
  // Reached only by a value outside the enumeration.
  return u"";
}

// The value `name` of `key` in the hive file text; the last line that sets
// it counts.
std::optional<Value> FindValue(std::u16string_view text,
                               std::u16string_view hive_name,
                               std::u16string_view key,
                               std::u16string_view name) {
  std::optional<Value> found;
  bool in_key = false;
  // Each pass cuts one line, without its newline, from the front of text; the last line may lack a
  // newline.
  while (!text.empty()) {
    size_t end = text.find(u'\n');
    std::u16string_view line = Trim(
        text.substr(0, end == std::u16string_view::npos ? text.size() : end));
    text.remove_prefix(end == std::u16string_view::npos ? text.size()
                                                        : end + 1);
    if (line.empty() || line.front() == u';')
      continue;
    // Only a header whose path, normalized like the query, matches sets in_key. Every other header
    // clears it, so the values below it are skipped.
    if (line.front() == u'[') {
      size_t close = line.rfind(u']');
      in_key =
          close != std::u16string_view::npos &&
          EqualsFolded(NormalizeKey(line.substr(1, close - 1), hive_name), key);
      continue;
    }
    if (!in_key)
      continue;
    std::u16string value_name;
    std::u16string_view rest;
    // @ is the default value; its name stays empty and so matches an empty value_name.
    if (line.front() == u'@') {
      rest = line.substr(1);
    } else {
      std::optional<std::u16string> quoted = ReadQuoted(line, &rest);
      if (!quoted)
        continue;
      value_name = *quoted;
    }
    rest = Trim(rest);
    if (rest.empty() || rest.front() != u'=' ||
        !EqualsFolded(value_name, name)) {
      continue;
    }
    // A line whose data does not parse keeps any earlier value; a valid later line replaces it.
    if (std::optional<Value> value = ParseData(rest.substr(1)))
      found = std::move(value);
  }
  return found;
}

}  // namespace

// XDG_CONFIG_HOME counts only when absolute; otherwise HOME/.config is used, and with neither the
// empty path reads as an absent key.
base::FilePath RegistryHiveFile(RegistryHive hive) {
  base::FilePath config;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    config = base::FilePath(xdg);
  } else {
    const char* home = getenv("HOME");
    if (!home || !home[0])
      return base::FilePath();
    config = base::FilePath(home).Append(".config");
  }
  return config.Append("veldra-suite")
      .Append("registry")
      .Append(base::UTF16ToUTF8(HiveName(hive)) + ".reg");
}

int32_t RegQueryValue(RegistryHive hive,
                      std::u16string_view key_path,
                      std::u16string_view value_name,
                      uint32_t* type,
                      uint8_t* data,
                      uint32_t* data_size) {
  base::FilePath file = RegistryHiveFile(hive);
  std::string bytes;
  // A missing, unreadable or refused file reads as an absent key.
  if (file.empty() || !ReadHiveFile(file, &bytes))
    return kErrorFileNotFound;
  std::u16string text;
  // The FF FE byte-order mark selects UTF-16LE; an odd trailing byte is dropped.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    // UTF-16LE, as the system's registry editor exports.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(
          static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
  } else {
    // The UTF-8 byte-order mark is removed so it does not join the first line's text.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
      bytes.erase(0, 3);
    text = base::UTF8ToUTF16(bytes);
  }
  std::u16string_view hive_name = HiveName(hive);
  std::optional<Value> value =
      FindValue(text, hive_name, NormalizeKey(key_path, hive_name), value_name);
  if (!value)
    return kErrorFileNotFound;
  // The type is reported even when the buffer then proves too small.
  if (type)
    *type = value->type;
  // Without data_size the call reports only the value's existence and type.
  if (!data_size)
    return kErrorSuccess;
  uint32_t needed = static_cast<uint32_t>(value->bytes.size());
  // A null data skips the capacity check, so a size query succeeds. For example, "00" needs 6
  // bytes, so capacity 4 returns kErrorMoreData with *data_size 6.
  if (data && *data_size < needed) {
    *data_size = needed;
    return kErrorMoreData;
  }
  // The value's bytes, a text's terminator included.
  if (data)
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    memcpy(data, value->bytes.data(), needed);
  *data_size = needed;
  return kErrorSuccess;
}

}  // namespace platform
