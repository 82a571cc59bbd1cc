#ifndef TOOLS_SETTINGS_READER_HOST_VALUE_H_
#define TOOLS_SETTINGS_READER_HOST_VALUE_H_

#include <string>
#include <string_view>

namespace settings_reader {

// What a host setting may hold beside its host.
enum class HostForm {
  // "name" or "name:port": the programs put "https://" before it and their
  // own path after it.
  kHostOnly,
  // The same, optionally followed by a path ("name/report"): the programs
  // put only "https://" before it.
  kHostAndPath,
};

// Why `value` is not a host value of `form`; empty when it is one. A name
// is a dotted DNS name, an IPv4 address or an IPv6 address in brackets; a
// port is a number from 1 to 65535.
std::string HostValueError(std::string_view value, HostForm form);

}  // namespace settings_reader

#endif  // TOOLS_SETTINGS_READER_HOST_VALUE_H_
