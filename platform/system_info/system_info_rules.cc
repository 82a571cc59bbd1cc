/*
 * Turns raw machine facts into the fixed text and numbers of a machine description. The inputs are
 * processor identification registers, clock, memory size, display adapter names, driver version
 * and MAC bytes, OS version records, and the text of os-release and /proc files. Every function
 * depends only on its arguments. The file-local helpers (trimming, line splitting, colon
 * splitting, saturating digit parsing) feed the os-release and /proc parsers, while the naming
 * table and build formatter feed the Windows composer. ParseOsRelease builds the map that
 * ComposeLinuxOsInfo reads, and both OS composers end by cutting their text to 255 bytes.
 */
#include "platform/system_info/system_info_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr size_t kOsInfoCapacity = 256;  // Including the final zero byte.

// Text that is empty or all blanks gives an empty view, because find_first_not_of then returns
// npos.
std::string_view TrimAscii(std::string_view text) {
  const char* kBlanks = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// An empty text is not a number; this makes ParseNvidiaDriverVersion reject "531." and ".41", and
// makes ParseCpuinfoMhz treat an empty processor value as no index.
bool IsAllDigits(std::string_view text) {
  if (text.empty())
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

// Only ASCII a–z are folded to upper case and every other byte must match exactly, so "winnt" and
// "LanmanNT" match "WINNT" and "LANMANNT".
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z')
      y = static_cast<char>(y - 'a' + 'A');
    if (x != y)
      return false;
  }
  return true;
}

// The text as a fixed 256-byte buffer keeps it: cut to 255 bytes.
std::string CutToOsInfoCapacity(std::string text) {
  // A text of exactly 255 bytes or fewer is returned unchanged.
  if (text.size() > kOsInfoCapacity - 1)
    text.resize(kOsInfoCapacity - 1);
  return text;
}

// Splits `text` into lines, calling `visit` with each line (without its
// line end).
template <typename Visitor>
void ForEachLine(std::string_view text, Visitor visit) {
  // A final '\n' leaves text empty and ends the loop, so no empty last line is visited; empty
  // lines between two line ends are still visited.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // One trailing '\r' is removed so CRLF text gives the same lines as LF text.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    visit(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
}

// "key<blanks>: value" -> key and value, both trimmed; false without ':'.
bool SplitColonLine(std::string_view line,
                    std::string_view* key,
                    std::string_view* value) {
  // The split is at the first colon, so the value may itself contain colons.
  size_t colon = line.find(':');
  if (colon == std::string_view::npos)
    return false;
  *key = TrimAscii(line.substr(0, colon));
  *value = TrimAscii(line.substr(colon + 1));
  return true;
}

// The leading decimal digits of `text` as an unsigned number (saturating).
uint64_t LeadingNumber(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // value*10+digit exceeds UINT64_MAX exactly when value > (UINT64_MAX - digit) / 10 in integer
    // division, so the check saturates before the multiplication could wrap.
    if (value > (UINT64_MAX - digit) / 10)
      return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

// The product-type values of the extended version record.
constexpr uint8_t kNtWorkstation = 1;
constexpr uint8_t kNtServer = 3;
constexpr uint16_t kSuiteEnterprise = 0x0002;
constexpr uint16_t kSuiteDatacenter = 0x0080;
constexpr uint16_t kSuitePersonal = 0x0200;

// Any major up to 4 is named NT; unlisted pairs such as 5.2 or 11.0 give an empty prefix, so only
// the edition and later parts remain, as in the Server 2003 and future-version test cases.
std::string WindowsNtName(uint32_t major, uint32_t minor) {
  if (major <= 4)
    return "Microsoft Windows NT  ";
  if (major == 5 && minor == 0)
    return "Microsoft Windows 2000 ";
  if (major == 5 && minor == 1)
    return "Microsoft Windows XP ";
  if (major == 6 && minor == 0)
    return "Microsoft Windows Vista ";
  if (major == 6 && minor == 1)
    return "Microsoft Windows Win7 ";
  if (major == 6 && minor == 2)
    return "Microsoft Windows Win8 ";
  if (major == 6 && minor == 3)
    return "Microsoft Windows Win8.1 ";
  if (major == 10 && minor == 0)
    return "Microsoft Windows Win10 ";
  return std::string();
}

std::string FormatBuild(const std::string& text,
                        const std::string& csd,
                        uint32_t build) {
  // Only the low 16 bits of the build number are printed: 0x05000565 gives 0x0565, which is 1381.
  return text + csd + "(Build " + std::to_string(build & 0xFFFF) + ")";
}

}  // namespace

std::string BrandFromCpuidLeaves(
    uint32_t highest_extended_leaf,
    const std::array<CpuidRegisters, 3>& brand_leaves) {
  // The array is zeroed so skipped leaves leave zeros that end the text; strnlen is bounded by the
  // array, so a brand with no zero byte still stops.
  char brand[64] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    // Leaf numbers rise with i, so once one leaf is above the highest supported leaf, all later
    // ones are skipped too.
    if (0x80000002u + i > highest_extended_leaf)
      continue;
    const CpuidRegisters& r = brand_leaves[i];
    const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
    // Each leaf fills 16 bytes in eax, ebx, ecx, edx order, so bytes of the brand appear in
    // register order.
    std::memcpy(brand + 16 * i, words, sizeof(words));
  }
  return std::string(brand, strnlen(brand, sizeof(brand)));
}

unsigned int RoundCpuMhz(unsigned int mhz) {
  // Adding 50 before the truncating division rounds halves up: 2349 gives 2399/100*100 = 2300, and
  // 2350 gives 2400.
  return (mhz + 50) / 100 * 100;
}

unsigned int RoundTotalRamMb(uint64_t total_bytes) {
  // The shift by 20 drops any bytes below a whole MB before rounding.
  unsigned int mb = static_cast<unsigned int>(total_bytes >> 20);
  // Clearing the low nine bits rounds down to a multiple of 512 after adding 128: 8063 MB becomes
  // 8191 and then 7680, while 8191 MB becomes 8319 and then 8192.
  return (mb + 128) & ~0x1FFu;
}

std::vector<std::string> RewriteVideoCardInfo(
    std::vector<std::string> descriptions,
    std::optional<uint32_t> nvidia_driver_version) {
  if (descriptions.empty())
    return descriptions;
  std::string rewritten;
  // "Graphics @ 2.1 GHz-X" becomes "Graphics+2.1GHz+X": the spaces vanish and both '@' and '-'
  // turn into '+'.
  for (char c : descriptions.front()) {
    if (c == ' ')
      continue;
    rewritten.push_back(c == '@' || c == '-' ? '+' : c);
  }
  if (nvidia_driver_version)
    rewritten += "+" + std::to_string(*nvidia_driver_version);
  descriptions.front() = std::move(rewritten);
  return descriptions;
}

std::optional<uint32_t> ParseNvidiaDriverVersion(std::string_view text) {
  text = TrimAscii(text);
  // At least one dot is needed, and only the parts before the first dot and between the first and
  // second dots count, so "535.154.05" gives 535 and 154.
  size_t dot = text.find('.');
  if (dot == std::string_view::npos)
    return std::nullopt;
  std::string_view major = text.substr(0, dot);
  std::string_view rest = text.substr(dot + 1);
  std::string_view minor = rest.substr(0, rest.find('.'));
  if (!IsAllDigits(major) || !IsAllDigits(minor))
    return std::nullopt;
  // The parts are joined as digits, not added: 535 and 154 give 535154.
  std::string joined = std::string(major) + std::string(minor);
  uint32_t value = 0;
  auto [end, error] =
      std::from_chars(joined.data(), joined.data() + joined.size(), value);
  // from_chars reports result_out_of_range when the joined digits exceed uint32_t, as with
  // "99999999999.1"; the end check also requires that every joined digit was consumed.
  if (error != std::errc() || end != joined.data() + joined.size())
    return std::nullopt;
  return value;
}

std::string FormatMacAddress(const std::array<uint8_t, 6>& address) {
  // The buffer holds 17 characters plus the zero that snprintf writes.
  char text[18];
  std::snprintf(text, sizeof(text), "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", address[0],
                address[1], address[2], address[3], address[4], address[5]);
  return text;
}

std::string ComposeWindowsOsInfo(const WindowsOsSource& source) {
  const WindowsVersionRecord& v = source.version;
  // When both queries failed, the result is empty, with no cut and no service-pack text.
  if (!v.extended_available && !v.basic_available)
    return std::string();
  const bool extended = v.extended_available;
  const std::string& csd = v.csd_version;
  // The service-pack text is a zero-terminated array: a character past its
  // end reads as zero.
  auto csd_at = [&csd](size_t i) { return i < csd.size() ? csd[i] : '\0'; };

  std::string text;
  // platform_id 0, 1 and 2 select Win32s, 9x and NT naming; any other id gives the fixed unknown
  // text regardless of version numbers.
  switch (v.platform_id) {
    case 0:
      text = "Microsoft Win32s ";
      break;
    case 1:
      // A 9x version other than 4.0, 4.10 or 4.90 leaves text empty, so the result is just the
      // service-pack text.
      if (v.major_version == 4 && v.minor_version == 0) {
        text = "Microsoft Windows 95 ";
        if (csd_at(1) == 'C')
          text += "OSR 2.5 ";
        else if (csd_at(1) == 'B')
          text += "OSR 2 ";
      } else if (v.major_version == 4 && v.minor_version == 10) {
        text = "Microsoft Windows 98 ";
        if (csd_at(1) == 'A')
          text += "SE ";
      } else if (v.major_version == 4 && v.minor_version == 90) {
        text = "Microsoft Windows Me ";
      }
      break;
    case 2: {
      uint32_t major = v.major_version;
      uint32_t minor = v.minor_version;
      // The compatibility layer may report an older version; the kernel's
      // own report wins.
      if (source.rtl_version.major_version > 0) {
        major = source.rtl_version.major_version;
        minor = source.rtl_version.minor_version;
      }
      const bool is_xp = major == 5 && minor == 1;
      text = WindowsNtName(major, minor);

      if (extended) {
        // Product type 2 matches neither branch, so such a system gets no edition word (the Vista
        // case).
        if (v.product_type == kNtWorkstation) {
          text +=
              (v.suite_mask & kSuitePersonal) ? "Personal " : "Professional ";
        } else if (v.product_type == kNtServer) {
          if (is_xp)
            text = "Microsoft Windows .NET ";
          if (v.suite_mask & kSuiteDatacenter)
            text += "DataCenter Server ";
          else if (v.suite_mask & kSuiteEnterprise)
            text += "Advanced Server ";
          else
            text += "Server ";
        }
      } else {
        // The registry buffer holds 80 bytes including the final zero.
        std::string_view type = source.product_options_type;
        // The text is cut to 79 bytes and then at the first zero byte, so the comparison sees only
        // what a zero-terminated 80-byte buffer would hold.
        type = type.substr(0, std::min<size_t>(type.size(), 79));
        type = type.substr(0, type.find('\0'));
        if (EqualsIgnoringAsciiCase(type, "WINNT"))
          text += "Professional ";
        else if (EqualsIgnoringAsciiCase(type, "LANMANNT"))
          text += is_xp ? "Standard Server " : "Server ";
        else if (EqualsIgnoringAsciiCase(type, "SERVERNT"))
          text += is_xp ? "Enterprise Server " : "Advanced Server ";
      }

      // NT 4 and older get "version M.m csd (Build n)". XP and 6.x or later get the bitness word,
      // and 6.1 alone then also gets csd and build through FormatBuild. Other versions such as 5.0
      // and 5.2 get csd and build without bitness.
      if (major <= 4) {
        text += "version " + std::to_string(major) + "." +
                std::to_string(minor) + " " + csd + " (Build " +
                std::to_string(v.build_number & 0xFFFF) + ")";
      } else if (is_xp || major >= 6) {
        text += source.runs_on_64bit_system ? "64-Bit " : "32-Bit ";
        if (major == 6 && minor == 1)
          text = FormatBuild(text, csd, v.build_number);
      } else {
        text = FormatBuild(text, csd, v.build_number);
      }
      break;
    }
    default:
      text = "Unknown Windows ";
      break;
  }
  // The service-pack text is appended here on every platform, so layouts that already contain it
  // hold it twice, as in the Windows 7 SP1 case: "...Service Pack 1(Build 7601)Service Pack 1".
  text += csd;
  return CutToOsInfoCapacity(std::move(text));
}

std::map<std::string, std::string> ParseOsRelease(std::string_view text) {
  std::map<std::string, std::string> values;
  ForEachLine(text, [&values](std::string_view line) {
    line = TrimAscii(line);
    // Blank lines and '#' comments are skipped; a line with no '=', or one that starts with '=',
    // has no key.
    if (line.empty() || line.front() == '#')
      return;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0)
      return;
    std::string_view key = line.substr(0, eq);
    // A key may hold only ASCII letters, digits and '_'; any other byte, as in "BAD-KEY", drops
    // the whole line.
    for (char c : key) {
      bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                (c >= '0' && c <= '9') || c == '_';
      if (!ok)
        return;
    }
    // Shell-style value: quoted parts lose their quotes, a backslash keeps
    // the next character (except inside single quotes).
    std::string value;
    char quote = 0;
    std::string_view raw = line.substr(eq + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      // Inside single quotes every byte except the closing quote is literal, so a backslash there
      // is kept.
      if (quote == '\'') {
        if (c == '\'')
          quote = 0;
        else
          value.push_back(c);
      } else if (c == '\\' && i + 1 < raw.size()) {
        value.push_back(raw[++i]);
      } else if (quote == '"') {
        if (c == '"')
          quote = 0;
        else
          value.push_back(c);
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else {
        value.push_back(c);
      }
    }
    if (quote != 0)
      return;  // An unclosed quote: not a value we can trust.
    // A repeated key keeps the value from its last valid line.
    values[std::string(key)] = std::move(value);
  });
  return values;
}

bool IsMachine64Bit(std::string_view machine) {
  // Any name containing "64" (x86_64, aarch64, ppc64le, riscv64) counts as 64-bit; s390x is listed
  // separately because it contains no "64".
  return machine.find("64") != std::string_view::npos || machine == "s390x";
}

std::string ComposeLinuxOsInfo(const LinuxOsSource& source) {
  auto find = [&source](const char* key) -> std::string {
    auto it = source.os_release.find(key);
    return it == source.os_release.end() ? std::string() : it->second;
  };
  // PRETTY_NAME wins; otherwise NAME is used, with " VERSION" appended only when both are
  // non-empty; "Linux" is the last fallback.
  std::string name = find("PRETTY_NAME");
  if (name.empty()) {
    name = find("NAME");
    std::string version = find("VERSION");
    if (!name.empty() && !version.empty())
      name += " " + version;
  }
  if (name.empty())
    name = "Linux";
  std::string text = name + " ";
  // Empty uname fields are left out without leaving a double space; every part ends in a space, so
  // the text ends in one unless the cut removes it.
  if (!source.kernel_name.empty())
    text += source.kernel_name + " ";
  if (!source.kernel_release.empty())
    text += source.kernel_release + " ";
  text += IsMachine64Bit(source.machine) ? "64-Bit " : "32-Bit ";
  return CutToOsInfoCapacity(std::move(text));
}

uint64_t ParseMemTotalBytes(std::string_view meminfo) {
  uint64_t bytes = 0;
  ForEachLine(meminfo, [&bytes](std::string_view line) {
    std::string_view key, value;
    // Once bytes is nonzero, later lines are skipped, so the first MemTotal line with a nonzero
    // value decides the result.
    if (bytes != 0 || !SplitColonLine(line, &key, &value) ||
        key != "MemTotal") {
      return;
    }
    // Parsing stops at the first non-digit, so "24682120 kB" gives 24682120; the multiplication by
    // 1024 saturates at UINT64_MAX instead of wrapping.
    uint64_t kb = LeadingNumber(value);
    bytes = kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
  });
  return bytes;
}

unsigned int ParseCpuinfoMhz(std::string_view cpuinfo, int processor_index) {
  // -1 means that no processor line has been seen yet, or that its value was not all digits, so a
  // cpu MHz line under it matches no non-negative index.
  int current = -1;
  unsigned int mhz = 0;
  bool found = false;
  ForEachLine(cpuinfo, [&](std::string_view line) {
    std::string_view key, value;
    // After the first match every line is ignored, so only the first cpu MHz line of the wanted
    // processor counts.
    if (found || !SplitColonLine(line, &key, &value))
      return;
    if (key == "processor") {
      current =
          IsAllDigits(value) ? static_cast<int>(LeadingNumber(value)) : -1;
    } else if (key == "cpu MHz" && current == processor_index) {
      // Digits stop at the dot, so "2394.454" truncates to 2394; a value above 32 bits gives 0.
      uint64_t whole = LeadingNumber(value);
      mhz = whole > UINT32_MAX ? 0 : static_cast<unsigned int>(whole);
      found = true;
    }
  });
  return mhz;
}

}  // namespace platform
