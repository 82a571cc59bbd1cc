/*
 * Parses dotted version text into a vector of uint32 components and orders versions by those
 * components, padding the shorter list with zeros. An empty vector stands for an invalid version,
 * and CompareTo, the comparison operators and GetString all check that first. Wildcard comparison
 * parses the text before ".*" the same way and then compares only up to the end of that fixed
 * prefix.
 */
#include "base/version.h"

#include <algorithm>
#include <ostream>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"

namespace base {

namespace {

// Parses "1.2.3" into its components; false on any invalid text.
bool ParseVersionNumbers(std::string_view version_str,
                         std::vector<uint32_t>* parsed) {
  std::vector<std::string_view> numbers =
      SplitStringPiece(version_str, ".", KEEP_WHITESPACE, SPLIT_WANT_ALL);
  if (numbers.empty())
    return false;
  for (auto it = numbers.begin(); it != numbers.end(); ++it) {
    // A leading plus is rejected here before conversion.
    if (StartsWith(*it, "+", CompareCase::SENSITIVE))
      return false;
    unsigned int num;
    if (!StringToUint(*it, &num))
      return false;
    // Leading zeros are thrown out for the first component only.
    if (it == numbers.begin() && NumberToString(num) != *it)
      return false;
    // Components are appended as they pass, so parsed may hold a prefix when false is returned;
    // the constructor discards it by parsing into a local vector.
    parsed->push_back(num);
  }
  return true;
}

// -1, 0 or 1; missing trailing components count as zero.
int CompareVersionComponents(const std::vector<uint32_t>& components1,
                             const std::vector<uint32_t>& components2) {
  const size_t count = std::min(components1.size(), components2.size());
  for (size_t i = 0; i < count; ++i) {
    if (components1[i] > components2[i])
      return 1;
    if (components1[i] < components2[i])
      return -1;
  }
  if (components1.size() > components2.size()) {
    for (size_t i = count; i < components1.size(); ++i) {
      if (components1[i] > 0)
        return 1;
    }
  } else if (components1.size() < components2.size()) {
    for (size_t i = count; i < components2.size(); ++i) {
      if (components2[i] > 0)
        return -1;
    }
  }
  return 0;
}

}  // namespace

Version::Version() = default;
Version::Version(const Version& other) = default;
Version& Version::operator=(const Version& other) = default;
Version::~Version() = default;

Version::Version(std::string_view version_str) {
  std::vector<uint32_t> parsed;
  // A failed parse leaves components_ empty, which is the invalid state.
  if (!ParseVersionNumbers(version_str, &parsed))
    return;
  components_.swap(parsed);
}

Version::Version(std::vector<uint32_t> components)
    : components_(std::move(components)) {}

bool Version::IsValid() const {
  return !components_.empty();
}

// static
bool Version::IsValidWildcardString(std::string_view wildcard_string) {
  std::string_view version_string = wildcard_string;
  // Only a single trailing ".*" is stripped; a "*" anywhere else reaches the parser and fails.
  if (EndsWith(version_string, ".*", CompareCase::SENSITIVE))
    version_string = version_string.substr(0, version_string.size() - 2);
  Version version(version_string);
  return version.IsValid();
}

int Version::CompareToWildcardString(std::string_view wildcard_string) const {
  if (!EndsWith(wildcard_string, ".*", CompareCase::SENSITIVE))
    return CompareTo(Version(wildcard_string));

  std::vector<uint32_t> parsed;
  if (!ParseVersionNumbers(
          wildcard_string.substr(0, wildcard_string.length() - 2), &parsed)) {
    // An unparsable prefix compares as an invalid version: 1 from a valid this, 0 from an invalid
    // one.
    return CompareTo(Version());
  }
  // A valid wildcard against an invalid this gives -1.
  if (!IsValid())
    return -1;
  const int comparison = CompareVersionComponents(components_, parsed);
  // Lower than the fixed part (1.2.3 against 1.3.*): the wildcard does not
  // matter.
  if (comparison == -1)
    return -1;
  // Otherwise compare up to the end of the fixed part: 1.2.3 against 1.2.*
  // is equal, 1.3 against 1.2.* is greater.
  const size_t min_num_comp = std::min(components_.size(), parsed.size());
  for (size_t i = 0; i < min_num_comp; ++i) {
    if (components_[i] != parsed[i])
      return components_[i] > parsed[i] ? 1 : -1;
  }
  return 0;
}

int Version::CompareTo(const Version& other) const {
  if (!IsValid() || !other.IsValid()) {
    // Both invalid gives 0; otherwise the valid side is greater.
    if (IsValid() == other.IsValid())
      return 0;
    return IsValid() ? 1 : -1;
  }
  return CompareVersionComponents(components_, other.components_);
}

std::string Version::GetString() const {
  if (!IsValid())
    return "invalid";
  std::string version_str;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (i > 0)
      version_str.push_back('.');
    version_str.append(NumberToString(components_[i]));
  }
  return version_str;
}

bool operator==(const Version& v1, const Version& v2) {
  return v1.CompareTo(v2) == 0;
}
bool operator!=(const Version& v1, const Version& v2) {
  return !(v1 == v2);
}
bool operator<(const Version& v1, const Version& v2) {
  return v1.CompareTo(v2) < 0;
}
bool operator<=(const Version& v1, const Version& v2) {
  return v1.CompareTo(v2) <= 0;
}
bool operator>(const Version& v1, const Version& v2) {
  return v1.CompareTo(v2) > 0;
}
bool operator>=(const Version& v1, const Version& v2) {
  return v1.CompareTo(v2) >= 0;
}
std::ostream& operator<<(std::ostream& stream, const Version& v) {
  return stream << v.GetString();
}

}  // namespace base
