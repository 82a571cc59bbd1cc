#ifndef BASE_VERSION_H_
#define BASE_VERSION_H_

#include <stdint.h>

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A dotted version "1.2.3.4": one or more decimal components separated by
// ".", each fitting uint32; no sign, blanks or empty components; the first
// component has no leading zero ("01.2" is invalid, "1.02" is valid).
class Version {
 public:
  // An invalid version.
  Version();
  explicit Version(std::string_view version_str);
  explicit Version(std::vector<uint32_t> components);
  Version(const Version& other);
  Version& operator=(const Version& other);
  ~Version();

  bool IsValid() const;

  // A version text, optionally ending in ".*" ("1.2.*").
  static bool IsValidWildcardString(std::string_view wildcard_string);

  // -1, 0 or 1. Missing components count as zero (1.2 == 1.2.0.0). An
  // invalid version is lower than a valid one; two invalid ones are equal.
  int CompareTo(const Version& other) const;
  // Compares with a version or wildcard text: against "1.2.*" every
  // 1.2.x is equal, 1.1.x is lower, 1.3 is higher. An invalid |this| or
  // an invalid text compares as CompareTo would with an invalid version.
  int CompareToWildcardString(std::string_view wildcard_string) const;

  // "1.2.3"; "invalid" for an invalid version.
  std::string GetString() const;
  const std::vector<uint32_t>& components() const { return components_; }

 private:
  std::vector<uint32_t> components_;
};

bool operator==(const Version& v1, const Version& v2);
bool operator!=(const Version& v1, const Version& v2);
bool operator<(const Version& v1, const Version& v2);
bool operator<=(const Version& v1, const Version& v2);
bool operator>(const Version& v1, const Version& v2);
bool operator>=(const Version& v1, const Version& v2);
std::ostream& operator<<(std::ostream& stream, const Version& v);

}  // namespace base

#endif  // BASE_VERSION_H_
