/*
 * Builds printf-style text into a std::string. Every entry point goes through StringAppendV, which
 * first formats into a 1024-byte stack buffer and, when vsnprintf reports a longer result, formats
 * again into a heap buffer of exactly that size.
 */
#include "base/strings/stringprintf.h"

#include <stdio.h>

#include <vector>

namespace base {

void StringAppendV(std::string* dst, const char* format, va_list ap) {
  char stack_buf[1024];
  va_list ap_copy;
  // vsnprintf consumes a va_list, so each pass works on its own copy and ap stays intact for the
  // second pass.
  va_copy(ap_copy, ap);
  int result = vsnprintf(stack_buf, sizeof(stack_buf), format, ap_copy);
  va_end(ap_copy);
  if (result < 0)
    return;  // Bad format; nothing appended.
  if (static_cast<size_t>(result) < sizeof(stack_buf)) {
    dst->append(stack_buf, static_cast<size_t>(result));
    return;
  }
  // result does not count the NUL, so one more byte is added; 5000 characters need a 5001-byte
  // buffer.
  std::vector<char> heap_buf(static_cast<size_t>(result) + 1);
  va_copy(ap_copy, ap);
  result = vsnprintf(heap_buf.data(), heap_buf.size(), format, ap_copy);
  va_end(ap_copy);
  if (result >= 0)
    dst->append(heap_buf.data(), static_cast<size_t>(result));
}

std::string StringPrintV(const char* format, va_list ap) {
  std::string result;
  StringAppendV(&result, format, ap);
  return result;
}

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

}  // namespace base
