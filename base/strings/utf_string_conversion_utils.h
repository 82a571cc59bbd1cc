#ifndef BASE_STRINGS_UTF_STRING_CONVERSION_UTILS_H_
#define BASE_STRINGS_UTF_STRING_CONVERSION_UTILS_H_

#include <stddef.h>
#include <stdint.h>

namespace base {

// Reads one code point from UTF-8 at |*index| and advances past it. An
// invalid sequence (overlong, truncated, a surrogate or beyond U+10FFFF)
// consumes one byte and gives false.
bool ReadUTF8(const unsigned char* src,
              size_t src_len,
              size_t* index,
              uint32_t* code_point);

}  // namespace base

#endif  // BASE_STRINGS_UTF_STRING_CONVERSION_UTILS_H_
