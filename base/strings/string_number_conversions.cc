/*
 * Converts between numbers and text for 8- and 16-bit strings. Integer parsing goes from the
 * public wrappers through StringToIntImpl, which handles white space and sign, into ParseDigits,
 * which adds up digits from CharToDigit and clamps on overflow. The integer type, base and sign
 * are template parameters. Double parsing narrows the input to char for strtod_l in the C locale.
 * Double formatting searches for the shortest %g precision that reads back exactly.
 */
#include "base/strings/string_number_conversions.h"

#include <locale.h>
#include <math.h>
#include <stdlib.h>

#include <limits>
#include <string>
#include <type_traits>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace base {

namespace {

// Decimal digits are checked against kBase. The letters a to f, in either case, are accepted only
// when kBase is 16, and they give 10 to 15.
template <int kBase, typename Char>
bool CharToDigit(Char c, uint8_t* digit) {
  if (c >= '0' && c <= '9') {
    *digit = static_cast<uint8_t>(c - '0');
    return *digit < kBase;
  }
  if (kBase == 16) {
    if (c >= 'a' && c <= 'f') {
      *digit = static_cast<uint8_t>(c - 'a' + 10);
      return true;
    }
    if (c >= 'A' && c <= 'F') {
      *digit = static_cast<uint8_t>(c - 'A' + 10);
      return true;
    }
  }
  return false;
}

// Parses digits only (no sign). On junk stops with the value so far; on
// overflow stores the limit. Both give false.
template <typename Int, int kBase, bool kNegative, typename Char>
bool ParseDigits(const Char* begin, const Char* end, Int* output) {
  *output = 0;
  if (begin == end)
    return false;
  // The prefix is skipped only when a character follows it. So "0x" alone is read as digit 0
  // followed by the invalid 'x', and the call returns false with output 0.
  if (kBase == 16 && end - begin > 2 && *begin == '0' &&
      (begin[1] == 'x' || begin[1] == 'X')) {
    begin += 2;
  }
  for (const Char* current = begin; current != end; ++current) {
    uint8_t digit = 0;
    if (!CharToDigit<kBase>(*current, &digit))
      return false;
    if (current != begin) {
      if constexpr (kNegative) {
        constexpr Int kMin = std::numeric_limits<Int>::min();
        // Negative numbers are built downward from zero, so the type's minimum can be reached even
        // though it has no positive counterpart. For 32-bit int, kMin / 10 is -214748364 and 0 -
        // kMin % 10 is 8. So "2147483648" after the minus sign ends exactly at kMin, while
        // "2147483649" clamps to kMin and returns false.
        if (*output < kMin / kBase ||
            (*output == kMin / kBase && digit > 0 - kMin % kBase)) {
          *output = kMin;
          return false;
        }
      } else {
        constexpr Int kMax = std::numeric_limits<Int>::max();
        // For 32-bit int, kMax / 10 is 214748364 and kMax % 10 is 7. So "2147483647" parses, while
        // "2147483648" stores kMax and returns false.
        if (*output > kMax / kBase ||
            (*output == kMax / kBase && digit > kMax % kBase)) {
          *output = kMax;
          return false;
        }
      }
      *output *= kBase;
    }
    if constexpr (kNegative)
      *output -= digit;
    else
      *output += digit;
  }
  return true;
}

template <typename Int, int kBase, typename Char>
bool StringToIntImpl(std::basic_string_view<Char> input, Int* output) {
  const Char* begin = input.data();
  const Char* end = begin + input.size();
  bool valid = true;
  // Leading white space makes the result invalid but is skipped so that the
  // best value is still stored.
  while (begin != end && IsAsciiWhitespace(*begin)) {
    valid = false;
    ++begin;
  }
  if (begin != end && *begin == '-') {
    // An unsigned type rejects a minus sign outright and stores 0 without reading the digits.
    if constexpr (!std::numeric_limits<Int>::is_signed) {
      *output = 0;
      valid = false;
    } else if (!ParseDigits<Int, kBase, true>(begin + 1, end, output)) {
      valid = false;
    }
  } else {
    // Only one sign character is stripped. For example, "+-5" fails in ParseDigits at the '-' and
    // leaves output 0.
    if (begin != end && *begin == '+')
      ++begin;
    // Trailing white space needs no separate check: ParseDigits rejects it as a non-digit, after
    // the digits before it have been stored.
    if (!ParseDigits<Int, kBase, false>(begin, end, output))
      valid = false;
  }
  return valid;
}

template <typename Char>
bool StringToDoubleImpl(std::basic_string_view<Char> input, double* output) {
  // Only a plain decimal number is accepted: no blanks, no hex, no words.
  std::string narrow;
  narrow.reserve(input.size());
  bool only_number_chars = true;
  // only_number_chars rejects spaces, letters other than e and E, and hex or word forms such as
  // "inf" that strtod_l would otherwise accept.
  for (Char c : input) {
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ||
          c == 'e' || c == 'E')) {
      only_number_chars = false;
    }
    if (static_cast<uint32_t>(c) >= 0x80)
      narrow.push_back('?');
    else
      narrow.push_back(static_cast<char>(c));
  }
  // The C locale is created once, on first use, and then kept. This makes the decimal point '.'
  // regardless of the process locale.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const char* start = narrow.c_str();
  char* parse_end = nullptr;
  *output = strtod_l(start, &parse_end, c_locale);
  size_t processed = static_cast<size_t>(parse_end - start);
  // All four tests must pass. For example, "1e999" uses only allowed characters and is fully
  // consumed, but it overflows to infinity, so the call returns false.
  return !input.empty() && only_number_chars && processed == narrow.size() &&
         std::isfinite(*output);
}

template <typename Str, typename T>
Str IntToStringT(T value) {
  std::string narrow = std::to_string(value);
  return Str(narrow.begin(), narrow.end());
}

std::string DoubleToString(double value) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value > 0 ? "Infinity" : "-Infinity";
  // The shortest text that reads back as the same value.
  char buffer[64];
  // Tries precisions 1 to 17 and keeps the first text that strtod reads back exactly. Since 17
  // significant digits always round-trip a double, the loop ends with exact text. For 0.1, "%.1g"
  // already gives "0.1".
  for (int precision = 1; precision <= 17; ++precision) {
    snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
    if (strtod(buffer, nullptr) == value)
      break;
  }
  return buffer;
}

}  // namespace

std::string NumberToString(int value) {
  return IntToStringT<std::string>(value);
}
std::string NumberToString(unsigned int value) {
  return IntToStringT<std::string>(value);
}
std::string NumberToString(long value) {
  return IntToStringT<std::string>(value);
}
std::string NumberToString(unsigned long value) {
  return IntToStringT<std::string>(value);
}
std::string NumberToString(long long value) {
  return IntToStringT<std::string>(value);
}
std::string NumberToString(unsigned long long value) {
  return IntToStringT<std::string>(value);
}
std::string NumberToString(double value) {
  return DoubleToString(value);
}
std::u16string NumberToString16(int value) {
  return IntToStringT<std::u16string>(value);
}
std::u16string NumberToString16(unsigned int value) {
  return IntToStringT<std::u16string>(value);
}
std::u16string NumberToString16(long value) {
  return IntToStringT<std::u16string>(value);
}
std::u16string NumberToString16(unsigned long value) {
  return IntToStringT<std::u16string>(value);
}
std::u16string NumberToString16(long long value) {
  return IntToStringT<std::u16string>(value);
}
std::u16string NumberToString16(unsigned long long value) {
  return IntToStringT<std::u16string>(value);
}
std::u16string NumberToString16(double value) {
  return ASCIIToUTF16(DoubleToString(value));
}

bool StringToInt(std::string_view input, int* output) {
  return StringToIntImpl<int, 10>(input, output);
}
bool StringToInt(std::u16string_view input, int* output) {
  return StringToIntImpl<int, 10>(input, output);
}
bool StringToUint(std::string_view input, unsigned* output) {
  return StringToIntImpl<unsigned, 10>(input, output);
}
bool StringToUint(std::u16string_view input, unsigned* output) {
  return StringToIntImpl<unsigned, 10>(input, output);
}
bool StringToInt64(std::string_view input, int64_t* output) {
  return StringToIntImpl<int64_t, 10>(input, output);
}
bool StringToInt64(std::u16string_view input, int64_t* output) {
  return StringToIntImpl<int64_t, 10>(input, output);
}
bool StringToUint64(std::string_view input, uint64_t* output) {
  return StringToIntImpl<uint64_t, 10>(input, output);
}
bool StringToUint64(std::u16string_view input, uint64_t* output) {
  return StringToIntImpl<uint64_t, 10>(input, output);
}
bool StringToSizeT(std::string_view input, size_t* output) {
  return StringToIntImpl<size_t, 10>(input, output);
}
bool StringToSizeT(std::u16string_view input, size_t* output) {
  return StringToIntImpl<size_t, 10>(input, output);
}
bool StringToDouble(std::string_view input, double* output) {
  return StringToDoubleImpl(input, output);
}
bool StringToDouble(std::u16string_view input, double* output) {
  return StringToDoubleImpl(input, output);
}

bool HexStringToInt(std::string_view input, int* output) {
  return StringToIntImpl<int, 16>(input, output);
}
bool HexStringToUInt(std::string_view input, uint32_t* output) {
  return StringToIntImpl<uint32_t, 16>(input, output);
}
bool HexStringToInt64(std::string_view input, int64_t* output) {
  return StringToIntImpl<int64_t, 16>(input, output);
}
bool HexStringToUInt64(std::string_view input, uint64_t* output) {
  return StringToIntImpl<uint64_t, 16>(input, output);
}

}  // namespace base
