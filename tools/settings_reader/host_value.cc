/*
 * Checks the text of a host setting and returns a sentence saying why it is refused, or an empty
 * string when it passes. HostValueError takes off a path after the first slash, then a port after
 * the last colon, and hands the name that remains to IsDnsName or IsBracketedIpv6. The first check
 * that fails decides the message.
 */
#include "tools/settings_reader/host_value.h"

#include <stddef.h>

namespace settings_reader {

namespace {

// The usual DNS limits: 253 characters for a whole name and 63 for one label.
constexpr size_t kMaxNameLength = 253;
constexpr size_t kMaxLabelLength = 63;

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

// Dotted labels of letters, digits and inner hyphens (an IPv4 address is
// one of them).
bool IsDnsName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength)
    return false;
  size_t start = 0;
  while (true) {
    // Each pass takes the text up to the next dot. For example, "a.b" gives the labels "a" and
    // "b", while "a..b" and "a." give an empty label and are refused.
    size_t dot = name.find('.', start);
    std::string_view label = name.substr(start, dot == std::string_view::npos
                                                    ? std::string_view::npos
                                                    : dot - start);
    if (label.empty() || label.size() > kMaxLabelLength ||
        label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label) {
      if (!IsAsciiAlnum(c) && c != '-')
        return false;
    }
    if (dot == std::string_view::npos)
      return true;
    start = dot + 1;
  }
}

// "[...]" holding hexadecimal digits, colons and dots.
bool IsBracketedIpv6(std::string_view name) {
  if (name.size() < 4 || name.front() != '[' || name.back() != ']')
    return false;
  for (char c : name.substr(1, name.size() - 2)) {
    if (!IsHexDigit(c) && c != ':' && c != '.')
      return false;
  }
  // At least one colon is required, because digits and dots alone, as in "[1.2]", get through the
  // loop above.
  return name.find(':') != std::string_view::npos;
}

bool IsPort(std::string_view port) {
  // A leading zero refuses both "0" and "080". With at most five digits the value is at most
  // 99999, so the unsigned sum cannot overflow before the range check.
  if (port.empty() || port.size() > 5 || port.front() == '0')
    return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

// Printable ASCII that an address's path may hold as it stands.
bool IsPathCharacter(char c) {
  if (c <= ' ' || c >= 0x7f)
    return false;
  for (char bad : std::string_view("\"#<>\\^`{|}")) {
    if (c == bad)
      return false;
  }
  return true;
}

}  // namespace

std::string HostValueError(std::string_view value, HostForm form) {
  if (value.find("://") != std::string_view::npos) {
    return "has a scheme: write the host alone, name or name:port (the "
           "programs always use https://)";
  }
  const size_t slash = value.find('/');
  // With no slash, substr(0, npos) keeps the whole value as the authority.
  std::string_view authority = value.substr(0, slash);
  if (slash != std::string_view::npos) {
    if (form == HostForm::kHostOnly) {
      return "has a path: write name or name:port (the programs add their "
             "own paths)";
    }
    // The path is checked from the slash itself to the end of the value.
    for (char c : value.substr(slash)) {
      if (!IsPathCharacter(c))
        return "has a path with characters an address cannot hold as they are";
    }
  }
  std::string_view name = authority;
  // The port follows the last colon, outside the brackets of an IPv6 name.
  const size_t colon = authority.rfind(':');
  // For "[::1]:443" the last colon (5) lies after ']' (4), so the port is "443". For "[::1]" the
  // last colon (2) lies before ']' (4), so there is no port. An empty authority has no colon, so
  // front() is never reached on it.
  if (colon != std::string_view::npos &&
      (authority.front() != '[' || colon > authority.rfind(']'))) {
    name = authority.substr(0, colon);
    if (!IsPort(authority.substr(colon + 1)))
      return "has a port that is not a number from 1 to 65535";
  }
  if (!IsDnsName(name) && !IsBracketedIpv6(name)) {
    return "is not a host: write name or name:port (letters, digits, "
           "hyphens and dots)";
  }
  // An empty string means the value is accepted.
  return std::string();
}

}  // namespace settings_reader
