/*
 * Reads parsed JSON values as fixed-width integers or doubles, finds object members by exact or
 * ASCII case-insensitive key, parses text without throwing, and escapes a string for use inside a
 * JSON string literal. Both integer readers clamp out-of-range values instead of wrapping.
 * JsonToInt32 narrows the already clamped result of JsonToInt64, and both use SaturateDouble for
 * floating values. Inputs that are not numbers or not objects give 0 or null instead of an error.
 */
#include "fetra/src/json_values.h"

#include <cmath>
#include <limits>

#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"

namespace fetra {

namespace {

// NaN gives 0 and values at or past a limit give that limit; everything else truncates toward
// zero, so for int32_t 3e10 gives 2147483647 and -2.7 gives -2.
template <typename T>
T SaturateDouble(double d) {
  if (std::isnan(d))
    return 0;
  if (d >= static_cast<double>(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  if (d <= static_cast<double>(std::numeric_limits<T>::min()))
    return std::numeric_limits<T>::min();
  return static_cast<T>(d);
}

}  // namespace

int64_t JsonToInt64(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    // An unsigned value above the int64_t range clamps, so 18446744073709551615 reads as
    // 9223372036854775807.
    return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(u);
  }
  if (value.is_number_integer())
    return value.get<int64_t>();
  if (value.is_number_float())
    return SaturateDouble<int64_t>(value.get<double>());
  return 0;
}

int32_t JsonToInt32(const nlohmann::ordered_json& value) {
  // nlohmann counts unsigned numbers as integers too, so they arrive here already clamped by
  // JsonToInt64 before narrowing; for example, 5000000000 gives 2147483647.
  if (value.is_number_integer()) {
    int64_t v = JsonToInt64(value);
    if (v > std::numeric_limits<int32_t>::max())
      return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
      return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
  }
  if (value.is_number_float())
    return SaturateDouble<int32_t>(value.get<double>());
  return 0;
}

double JsonToDouble(const nlohmann::ordered_json& value) {
  return value.is_number() ? value.get<double>() : 0.0;
}

const nlohmann::ordered_json* FindMember(const nlohmann::ordered_json& object,
                                         const std::string& key) {
  if (!object.is_object())
    return nullptr;
  auto it = object.find(key);
  // The returned pointer points into `object` and lasts only as long as `object` stays alive and
  // unmodified.
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::ordered_json* FindMemberCaseInsensitive(
    const nlohmann::ordered_json& object,
    const std::string& key) {
  if (!object.is_object())
    return nullptr;
  // When several keys differ only in case, the first one in insertion order wins.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (base::EqualsCaseInsensitiveASCII(it.key(), key))
      return &it.value();
  }
  return nullptr;
}

nlohmann::ordered_json ParseJson(const std::string& text) {
  // With exceptions off, malformed text yields a discarded value, which is neither an object nor a
  // number, so the readers above treat it as absent or 0.
  return nlohmann::ordered_json::parse(text, nullptr,
                                       /*allow_exceptions=*/false);
}

std::string JsonEscape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20)
          base::StringAppendF(&out, "\\u%04x", static_cast<unsigned char>(c));
        else
          out.push_back(c);
    }
  }
  return out;
}

}  // namespace fetra
