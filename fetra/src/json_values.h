#ifndef FETRA_SRC_JSON_VALUES_H_
#define FETRA_SRC_JSON_VALUES_H_

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace fetra {

// JSON reading helpers shared by the list readers and the downloader's
// reports. Integers stay exact; numbers of another kind are converted with
// saturation; anything that is not a number reads as 0.
int64_t JsonToInt64(const nlohmann::ordered_json& value);
int32_t JsonToInt32(const nlohmann::ordered_json& value);
double JsonToDouble(const nlohmann::ordered_json& value);

// The member `key` of `object` (an object), or null when absent.
const nlohmann::ordered_json* FindMember(const nlohmann::ordered_json& object,
                                         const std::string& key);
// Like FindMember with the key compared without regard to ASCII case.
const nlohmann::ordered_json* FindMemberCaseInsensitive(
    const nlohmann::ordered_json& object,
    const std::string& key);

// Parses `text`; a discarded value when it is not JSON.
nlohmann::ordered_json ParseJson(const std::string& text);

// Writes `value` as the inside of a JSON string: quotes, backslashes and
// control characters escaped, every other byte unchanged.
std::string JsonEscape(const std::string& value);

}  // namespace fetra

#endif  // FETRA_SRC_JSON_VALUES_H_
