// The rules that turn what the system tells into the machine description of a
// usage record. They take plain values and hold no state, so every rule can
// be checked without the hardware it describes.

#ifndef PLATFORM_SYSTEM_INFO_SYSTEM_INFO_RULES_H_
#define PLATFORM_SYSTEM_INFO_SYSTEM_INFO_RULES_H_

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The four result registers of one processor identification leaf.
struct CpuidRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

// The processor brand text: leaves 0x80000002..0x80000004 (those not above
// `highest_extended_leaf`) laid one after the other in a zeroed 48-byte
// brand area and read up to the first zero byte, untrimmed. `brand_leaves`
// holds the three leaves in order.
std::string BrandFromCpuidLeaves(
    uint32_t highest_extended_leaf,
    const std::array<CpuidRegisters, 3>& brand_leaves);

// The clock rounded to the nearest multiple of 100 MHz, halves upwards.
unsigned int RoundCpuMhz(unsigned int mhz);

// Physical memory in MB plus 128, rounded down to a multiple of 512.
unsigned int RoundTotalRamMb(uint64_t total_bytes);

// The first display adapter's description rewritten for the record: spaces
// dropped, every '@' and '-' turned into '+', then "+<driver version>" when
// the NVIDIA driver answered with its version number. Only the first entry
// is rewritten; an empty list stays empty.
std::vector<std::string> RewriteVideoCardInfo(
    std::vector<std::string> descriptions,
    std::optional<uint32_t> nvidia_driver_version);

// NVIDIA numbers its driver versions by joining the first two dotted parts:
// "531.41" is 53141. Nothing when the text is not such a version.
std::optional<uint32_t> ParseNvidiaDriverVersion(std::string_view text);

// Six address bytes as "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x".
std::string FormatMacAddress(const std::array<uint8_t, 6>& address);

// What the version queries of the other desktop system tell. The naming
// table over it is ours, so a port there only has to fill this record.
struct WindowsVersionRecord {
  // GetVersionExA answered with the extended record (product type and
  // suite mask are valid) or at least with the basic one.
  bool extended_available = false;
  bool basic_available = false;
  uint32_t major_version = 0;
  uint32_t minor_version = 0;
  uint32_t build_number = 0;
  uint32_t platform_id = 0;
  std::string csd_version;  // The service-pack text.
  uint16_t suite_mask = 0;
  uint8_t product_type = 0;
};

// The kernel's own version report (RtlGetVersion); zeros when it is absent.
struct RtlOsVersion {
  uint32_t major_version = 0;
  uint32_t minor_version = 0;
  uint32_t build_number = 0;
};

struct WindowsOsSource {
  WindowsVersionRecord version;
  RtlOsVersion rtl_version;
  // IsWow64Process said the process runs on a 64-bit system; false also
  // when the function or its library is missing.
  bool runs_on_64bit_system = false;
  // The registry's "ProductType" text, read only without the extended
  // record; empty when the read failed.
  std::string product_options_type;
};

// The operating-system text built from a version record: name, edition,
// bitness, build and service pack, as the statistics service knows them
// ("Microsoft Windows Win10 Professional 64-Bit "). At most 255 bytes.
std::string ComposeWindowsOsInfo(const WindowsOsSource& source);

// What this platform tells about itself.
struct LinuxOsSource {
  std::map<std::string, std::string> os_release;  // ParseOsRelease()
  std::string kernel_name;                        // uname sysname
  std::string kernel_release;                     // uname release
  std::string machine;                            // uname machine
};

// "KEY=value" lines of os-release; quotes and backslash escapes removed,
// comments and malformed lines skipped.
std::map<std::string, std::string> ParseOsRelease(std::string_view text);

// Whether a uname machine name is that of a 64-bit system.
bool IsMachine64Bit(std::string_view machine);

// The operating-system text of this platform, shaped like the other one's:
// distribution name, kernel and bitness, ending in a space
// ("Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 64-Bit "). At most
// 255 bytes.
std::string ComposeLinuxOsInfo(const LinuxOsSource& source);

// The "MemTotal" of /proc/meminfo in bytes; 0 when absent.
uint64_t ParseMemTotalBytes(std::string_view meminfo);

// The "cpu MHz" of `processor_index` in /proc/cpuinfo, truncated to whole
// MHz; 0 when absent.
unsigned int ParseCpuinfoMhz(std::string_view cpuinfo, int processor_index);

}  // namespace platform

#endif  // PLATFORM_SYSTEM_INFO_SYSTEM_INFO_RULES_H_
