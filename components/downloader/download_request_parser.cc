/*
 * ReadCommand parses a command text once without throwing. ParseDownloadRequest later checks that
 * document: it fails only when the request as a whole is unusable, and otherwise gives each bad
 * entry its own error text. ResolveEntryPath builds a destination below the root from a relative
 * path and refuses any spelling that climbs out or names something other than a file.
 * EscapeUrlPath percent-encodes a path for use in a URL.
 */
#include "components/downloader/download_request_parser.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace cv_paxkit {

namespace {

using Json = nlohmann::json;

// An exact 64-bit integer from a JSON integer or a decimal text.
bool ReadInt64(const Json& value, int64_t* out) {
  if (value.is_number_integer()) {
    // An unsigned JSON integer above INT64_MAX is refused rather than turned into a negative
    // value.
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return false;
    *out = value.get<int64_t>();
    return true;
  }
  if (value.is_string()) {
    // Decimal digits, with a minus sign at most.
    const std::string& s = value.get_ref<const std::string&>();
    // digits is where the digits begin: 1 after a leading minus, otherwise 0. An empty text, or
    // one that is just "-", fails the digits == s.size() test.
    size_t digits = !s.empty() && s[0] == '-' ? 1 : 0;
    if (digits == s.size() ||
        s.find_first_not_of("0123456789", digits) != std::string::npos)
      return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // The text holds only digits, yet strtoll still sets ERANGE for a value beyond the 64-bit
    // range, such as 9223372036854775808.
    if (errno || *end)
      return false;
    *out = v;
    return true;
  }
  return false;
}

std::string TextMember(const Json& object, const char* name) {
  auto it = object.find(name);
  // A member that is absent or not text reads as empty, so callers test for emptiness rather than
  // presence.
  if (it == object.end() || !it->is_string())
    return std::string();
  return it->get<std::string>();
}

}  // namespace

Command ReadCommand(const std::string& json) {
  Command command;
  // With exceptions off, a text that is not JSON gives a discarded value instead of throwing.
  command.document = Json::parse(json, nullptr, false);
  if (command.document.is_object())
    command.method = TextMember(command.document, "methodId");
  return command;
}

bool ParseDownloadRequest(const Command& command,
                          DownloadRequest* request,
                          std::string* error) {
  const Json& value = command.document;
  if (value.is_discarded() || !value.is_object()) {
    *error = "download request is not valid JSON";
    return false;
  }
  *request = DownloadRequest();
  int64_t threads = 0;
  auto threadnum = value.find("threadnum");
  // A threadnum that cannot be read, or that lies outside 1..16, leaves the default of 4.
  if (threadnum != value.end() && ReadInt64(*threadnum, &threads) &&
      threads >= 1 && threads <= 16) {
    request->threadnum = static_cast<int>(threads);
  }
  request->rootpath = TextMember(value, "rootpath");
  request->rooturl = TextMember(value, "rooturl");
  if (request->rootpath.empty()) {
    *error = "download request has no rootpath";
    return false;
  }
  // rfind from position 0 only matches at the start, so this is a prefix test.
  if (request->rooturl.rfind("https://", 0) != 0 &&
      request->rooturl.rfind("http://", 0) != 0) {
    *error = "download request has no http(s) rooturl";
    return false;
  }
  std::string chf = TextMember(value, "chf");
  // A missing chf is taken as md5.
  if (!chf.empty() && chf != "md5") {
    *error = "unsupported hash kind: " + chf;
    return false;
  }
  auto files = value.find("downfile");
  if (files == value.end() || !files->is_array()) {
    *error = "download request has no downfile list";
    return false;
  }
  request->entries.reserve(files->size());
  for (const Json& item : *files) {
    DownloadEntry entry;
    // A bad entry is still pushed, so it keeps its place in the list and carries its error.
    if (!item.is_object()) {
      entry.error = "download entry is not an object";
      request->entries.push_back(std::move(entry));
      continue;
    }
    entry.targeturl = TextMember(item, "targeturl");
    entry.filepath = TextMember(item, "filepath");
    entry.hash = TextMember(item, "hash");
    auto first = item.find("first");
    auto last = item.find("last");
    // Either of first or last makes the entry a part. Both must then be integers with 0 <= first
    // <= last; for example, first 100 and last 250 give an expected_size of 150.
    if (first != item.end() || last != item.end()) {
      entry.is_part = true;
      if (first == item.end() || last == item.end() ||
          !ReadInt64(*first, &entry.first) || !ReadInt64(*last, &entry.last) ||
          entry.first < 0 || entry.last < entry.first) {
        entry.error = "bad byte range for " + entry.filepath;
      } else {
        entry.expected_size = entry.last - entry.first;
      }
    } else {
      // An absent size is unknown; one that is present must be a byte count,
      // or the entry is refused (a body is never taken as unbounded because
      // its size is absurd).
      auto size = item.find("size");
      int64_t v = 0;
      if (size != item.end()) {
        if (ReadInt64(*size, &v) && v >= 0)
          entry.expected_size = v;
        else
          entry.error = "bad size " + size->dump() + " for " + entry.filepath;
      }
    }
    // Only the first fault of an entry is kept, and the path is resolved only when no fault has
    // been found yet.
    if (entry.error.empty() && entry.targeturl.empty())
      entry.error = "no targeturl for " + entry.filepath;
    if (entry.error.empty() && entry.hash.empty())
      entry.error = "no hash for " + entry.filepath;
    if (entry.error.empty()) {
      ResolveEntryPath(request->rootpath, entry.filepath, &entry.path,
                       &entry.error);
    }
    request->entries.push_back(std::move(entry));
  }
  return true;
}

bool ResolveEntryPath(const std::string& root,
                      const std::string& filepath,
                      std::string* resolved,
                      std::string* error) {
  auto refuse = [&](const char* why) {
    *error = std::string("refused file path (") + why + "): " + filepath;
    return false;
  };
  if (filepath.empty())
    return refuse("empty");
  if (filepath.find('\0') != std::string::npos)
    return refuse("NUL byte");
  // A colon as the second character, as in "C:x", marks a drive path.
  if (filepath[0] == '/' || filepath[0] == '\\' ||
      (filepath.size() > 1 && filepath[1] == ':'))
    return refuse("absolute");
  // A name that ends in a folder separator or walks through "." names a
  // folder, or a file by another spelling than its own.
  const char last = filepath.back();
  if (last == '/' || last == '\\')
    return refuse("ends with a folder separator");
  std::string out = root;
  // Trailing slashes of the root are dropped, but a root of "/" stays as it is.
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  size_t pos = 0;
  bool any = false;
  // The <= test makes the loop also take the part after the last separator. Empty components from
  // doubled separators are skipped, so "a//b\c" under the root "/r/" gives "/r/a/b/c".
  while (pos <= filepath.size()) {
    size_t next = pos;
    while (next < filepath.size() && filepath[next] != '/' &&
           filepath[next] != '\\')
      ++next;
    std::string component = filepath.substr(pos, next - pos);
    pos = next + 1;
    if (component.empty())
      continue;
    if (component == ".")
      return refuse("\".\" component");
    if (component == "..")
      return refuse("climbs out of the download folder");
    // No separator is added when out already ends in one, which happens for the root "/".
    if (out.empty() || out.back() != '/')
      out += '/';
    out += component;
    any = true;
  }
  if (!any)
    return refuse("no file name");
  *resolved = out;
  return true;
}

std::string EscapeUrlPath(const std::string& path) {
  // Each escaped byte becomes "%" followed by two uppercase hex digits, so a space gives "%20".
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                c == '~' || c == '/' || c == '%';
    // "%" is kept, so a path that is already escaped is not escaped a second time.
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace cv_paxkit
