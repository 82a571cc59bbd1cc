/*
 * Declares the printf-style string builders; the format attributes let GCC and Clang check
 * arguments against the format string, and 0 marks the va_list forms, whose arguments can't be
 * checked.
 */
#ifndef BASE_STRINGS_STRINGPRINTF_H_
#define BASE_STRINGS_STRINGPRINTF_H_

#include <stdarg.h>

#include <string>

namespace base {

std::string StringPrintf(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::string StringPrintV(const char* format, va_list ap)
    __attribute__((format(printf, 1, 0)));
void StringAppendF(std::string* dst, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void StringAppendV(std::string* dst, const char* format, va_list ap)
    __attribute__((format(printf, 2, 0)));

}  // namespace base

#endif  // BASE_STRINGS_STRINGPRINTF_H_
