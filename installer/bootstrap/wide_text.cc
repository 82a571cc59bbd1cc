/*
 * Converts text between UTF-16 and UTF-8 for paths and arguments, and finds text regardless of
 * ASCII letter case. ToNativePath wraps WideToNative, which encodes into a NUL-terminated byte
 * buffer and fails on unpaired surrogates or overflow. DecodeUtf8 goes the other way and rejects
 * malformed input rather than replacing it.
 */
#include "installer/bootstrap/wide_text.h"

#include <stdint.h>

#include "base/strings/string_util.h"

namespace installer {

bool WideToNative(std::u16string_view text, char* out, size_t capacity) {
  size_t used = 0;
  auto put = [&](uint32_t byte) {
    // One byte stays free for the terminating NUL, so a capacity of 4 takes at most 3 bytes of
    // text.
    if (used + 1 >= capacity)
      return false;
    out[used++] = static_cast<char>(byte);
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return false;
      // A high surrogate must be followed by a low one, and the pair combines into one code point:
      // D83D DE00 gives 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    bool ok;
    if (c < 0x80) {
      ok = put(c);
    } else if (c < 0x800) {
      ok = put(0xC0 | (c >> 6)) && put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      ok = put(0xE0 | (c >> 12)) && put(0x80 | ((c >> 6) & 0x3F)) &&
           put(0x80 | (c & 0x3F));
    } else {
      ok = put(0xF0 | (c >> 18)) && put(0x80 | ((c >> 12) & 0x3F)) &&
           put(0x80 | ((c >> 6) & 0x3F)) && put(0x80 | (c & 0x3F));
    }
    if (!ok)
      return false;
  }
  // Reached even for empty text; a zero capacity leaves no room for the terminator.
  if (capacity == 0)
    return false;
  out[used] = 0;
  return true;
}

NativePath ToNativePath(std::u16string_view path) {
  NativePath native;
  native.ok = WideToNative(path, native.bytes, sizeof(native.bytes));
  return native;
}

long DecodeUtf8(std::string_view text, char16_t* out, size_t capacity) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    uint32_t c;
    size_t extra;
    if (lead < 0x80) {
      c = lead;
      extra = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      c = lead & 0x1F;
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      c = lead & 0x0F;
      extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      c = lead & 0x07;
      extra = 3;
    } else {
      return -1;
    }
    // The lead and all its continuation bytes must lie within the text.
    if (text.size() - i <= extra)
      return -1;
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return -1;
      c = (c << 6) | (next & 0x3F);
    }
    // Refuses overlong three- and four-byte forms, encoded surrogates and code points past
    // 0x10FFFF.
    if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) {
      return -1;
    }
    i += extra + 1;
    size_t units = c >= 0x10000 ? 2 : 1;
    // Running out of room fails the whole decode rather than cutting it short. The output is not
    // NUL-terminated; the count of units written is returned.
    if (capacity - count < units)
      return -1;
    if (units == 2) {
      out[count++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[count++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[count++] = static_cast<char16_t>(c);
    }
  }
  return static_cast<long>(count);
}

size_t FindNoCase(std::u16string_view text, std::u16string_view part) {
  if (part.size() > text.size())
    return std::u16string_view::npos;
  // Tries each start position with an ASCII case-insensitive compare; an empty part matches at 0.
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (base::EqualsCaseInsensitiveASCII(text.substr(at, part.size()), part))
      return at;
  }
  return std::u16string_view::npos;
}

}  // namespace installer
