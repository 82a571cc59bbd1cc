#include "launcher/download_failure_text.h"

#include <algorithm>
#include <cstddef>

#include "base/strings/utf_string_conversions.h"

namespace {

constexpr char16_t kFailedHeading[] = u"下载失败 ";
// The worker's heading of a failure of its lists, followed by the list's
// host, "：" and the reason.
constexpr char16_t kListHeading[] = u"下载列表不可用 ";
constexpr char16_t kListReasonSeparator[] = u"：";
constexpr char16_t kEllipsis[] = u"…";

// The common causes: a part of the engine's or the transfer library's text
// (matched without regard to ASCII letter case) and what the player reads.
struct KnownCause {
  const char* in_text;
  const char16_t* said;
};
constexpr KnownCause kKnownCauses[] = {
    {"No space left on device", u"磁盘空间不足"},
    {"Disk quota exceeded", u"磁盘空间不足"},
    {"Couldn't resolve host", u"找不到服务器"},
    {"Couldn't connect to server", u"无法连接服务器"},
    {"certificate", u"服务器证书不受信任"},
    {"CA cert", u"服务器证书不受信任"},
    {"no data from the server", u"服务器长时间没有响应"},
    {"Timeout was reached", u"服务器长时间没有响应"},
    {"md5 mismatch", u"文件校验失败"},
};

char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool ContainsIgnoringCase(const std::u16string& text,
                          const std::u16string& part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char16_t a, char16_t b) {
                       return AsciiLower(a) == AsciiLower(b);
                     }) != text.end();
}

// The Chinese reason for a common cause named in `text`, or empty.
std::u16string KnownReason(const std::u16string& text) {
  for (const KnownCause& cause : kKnownCauses) {
    if (ContainsIgnoringCase(text, base::UTF8ToUTF16(cause.in_text)))
      return cause.said;
  }
  return std::u16string();
}

// Whether a path that starts at `at` ends there: at the end of the text,
// or at ": ", ", " or " (" (what the engine writes after a path).
bool PathEndsAt(const std::u16string& text, size_t at) {
  if (at >= text.size())
    return true;
  if (at + 1 >= text.size())
    return false;
  const char16_t c = text[at];
  const char16_t next = text[at + 1];
  return ((c == u':' || c == u',') && next == u' ') ||
         (c == u' ' && next == u'(');
}

// `text` with every absolute path (a "/" at the start or after a blank)
// cut to "…/" and its last component.
std::u16string ShortenPaths(const std::u16string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const bool path_start = text[i] == u'/' && (i == 0 || text[i - 1] == u' ');
    if (!path_start) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (!PathEndsAt(text, end))
      ++end;
    const std::u16string path = text.substr(i, end - i);
    const size_t last = path.find_last_of(u'/');
    if (last == 0 || last + 1 == path.size())
      out += path;
    else
      out += kEllipsis + path.substr(last);
    i = end;
  }
  return out;
}

}  // namespace

std::u16string DownloadFailureStatus(const std::u16string& text) {
  const std::u16string reason = KnownReason(text);
  if (text.rfind(kListHeading, 0) == 0) {
    // The worker names the list's host before its reason; the player is
    // told the reason.
    std::u16string heading(kListHeading);
    heading.pop_back();
    if (!reason.empty())
      return heading + kListReasonSeparator + reason;
    const size_t separator = text.find(kListReasonSeparator);
    if (separator == std::u16string::npos)
      return ShortenPaths(text);
    return heading + kListReasonSeparator +
           ShortenPaths(text.substr(separator + 1));
  }
  if (!reason.empty())
    return kFailedHeading + reason;
  return kFailedHeading + ShortenPaths(text);
}
