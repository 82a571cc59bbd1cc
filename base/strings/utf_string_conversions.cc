/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and encoding it again.
 * ReadUTF8 and ReadUTF16 advance a caller's index and return false on an invalid sequence. The
 * converters then substitute U+FFFD, clear their success flag and continue, so bad input never
 * stops a conversion. Each failed read consumes at least one unit, so the loops always end. The
 * ASCII helpers copy units one for one, with no decoding.
 */
#include "base/strings/utf_string_conversions.h"

#include <stdint.h>

#include "base/strings/utf_string_conversion_utils.h"

namespace base {

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Excludes the surrogate range D800 to DFFF and anything past U+10FFFF, so decoded surrogates and
// out-of-range four-byte values are rejected.
bool IsValidCodePoint(uint32_t code_point) {
  return code_point < 0xD800u ||
         (code_point >= 0xE000u && code_point <= 0x10FFFFu);
}

// Reads one code point from UTF-16; a lone surrogate gives false.
bool ReadUTF16(const char16_t* src,
               size_t src_len,
               size_t* index,
               uint32_t* code_point) {
  size_t i = *index;
  uint32_t unit = src[i];
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (i + 1 < src_len && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      *code_point = 0x10000 + ((unit - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      *index = i + 2;
      return true;
    }
    *index = i + 1;
    // Only the unpaired high surrogate is consumed, so the next unit is read normally on the
    // following call.
    return false;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    *index = i + 1;
    return false;
  }
  *code_point = unit;
  *index = i + 1;
  return true;
}

}  // namespace

bool ReadUTF8(const unsigned char* src,
              size_t src_len,
              size_t* index,
              uint32_t* code_point) {
  size_t i = *index;
  unsigned char lead = src[i];
  if (lead < 0x80) {
    *code_point = lead;
    *index = i + 1;
    return true;
  }
  size_t length;
  uint32_t value;
  uint32_t min_value;
  // The top bits of the lead byte give the sequence length and the bits it carries; a stray
  // continuation byte (10xxxxxx), or any byte from 0xF8 up, matches no branch.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    min_value = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    min_value = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    min_value = 0x10000;
  } else {
    *index = i + 1;
    return false;
  }
  // A sequence cut off by the end of the input fails here, before any byte past src_len is read.
  if (i + length > src_len) {
    *index = i + 1;
    return false;
  }
  for (size_t k = 1; k < length; ++k) {
    unsigned char c = src[i + k];
    // On a bad continuation byte only the lead is consumed, so that byte gets its own turn as a
    // possible lead.
    if ((c & 0xC0) != 0x80) {
      *index = i + 1;
      return false;
    }
    value = (value << 6) | (c & 0x3F);
  }
  // min_value rejects overlong forms: C0 80 builds the value 0, which is below 0x80, so it fails.
  if (value < min_value || !IsValidCodePoint(value)) {
    *index = i + 1;
    return false;
  }
  *code_point = value;
  *index = i + length;
  return true;
}

void WriteUnicodeCharacter(uint32_t code_point, std::string* output) {
  if (code_point < 0x80) {
    output->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    output->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    output->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    output->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    output->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    output->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    output->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

void WriteUnicodeCharacter(uint32_t code_point, std::u16string* output) {
  if (code_point < 0x10000) {
    output->push_back(static_cast<char16_t>(code_point));
  } else {
    // The reverse of ReadUTF16: for 0x1F600, 0xF600 splits into a high part of 0x3D and a low part
    // of 0x200, giving D83D DE00.
    code_point -= 0x10000;
    output->push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    output->push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output) {
  output->clear();
  // Each UTF-8 byte yields at most one UTF-16 unit (a four-byte sequence gives two), so src_len
  // units are always enough.
  output->reserve(src_len);
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  bool success = true;
  size_t i = 0;
  while (i < src_len) {
    uint32_t code_point;
    if (!ReadUTF8(bytes, src_len, &i, &code_point)) {
      code_point = kReplacementCharacter;
      success = false;
    }
    WriteUnicodeCharacter(code_point, output);
  }
  return success;
}

std::u16string UTF8ToUTF16(std::string_view utf8) {
  std::u16string result;
  UTF8ToUTF16(utf8.data(), utf8.size(), &result);
  return result;
}

bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output) {
  output->clear();
  // One UTF-16 unit encodes to at most three bytes, and a surrogate pair of two units to four.
  output->reserve(src_len * 3);
  bool success = true;
  size_t i = 0;
  while (i < src_len) {
    uint32_t code_point;
    if (!ReadUTF16(src, src_len, &i, &code_point)) {
      code_point = kReplacementCharacter;
      success = false;
    }
    WriteUnicodeCharacter(code_point, output);
  }
  return success;
}

std::string UTF16ToUTF8(std::u16string_view utf16) {
  std::string result;
  UTF16ToUTF8(utf16.data(), utf16.size(), &result);
  return result;
}

std::u16string ASCIIToUTF16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::string UTF16ToASCII(std::u16string_view utf16) {
  std::string result;
  result.reserve(utf16.size());
  for (char16_t c : utf16)
    result.push_back(static_cast<char>(c));
  return result;
}

}  // namespace base
