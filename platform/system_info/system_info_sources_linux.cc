/*
 * Describes this Linux machine by reading small procfs and sysfs files, directory listings of
 * /sys/class/net and /sys/class/drm, a pci.ids database, uname and the cpuid instruction. The
 * public readers take their folders and files as arguments, so a copied tree can be read in place
 * of the real one. The strict parsers in the anonymous namespace handle decimal files, hex id
 * files and card names. Any failure gives an empty list, an empty string, nullopt or 0 rather than
 * an error. The text formats shared with other platforms are parsed by the system_info_rules
 * functions called here.
 */
#include "platform/system_info/system_info_sources.h"

#include <sys/utsname.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/files/file_util.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Reads a whole (small) file; false when it cannot be opened or read.
bool ReadSmallFile(const fs::path& path, std::string* contents) {
  return base::ReadFileToString(base::FilePath(path.string()), contents);
}

// Only trailing newlines, carriage returns, spaces and tabs go, so a value with leading blanks
// such as " 1" still fails the digit checks below.
std::string_view TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// A decimal integer file such as "type" or "ifindex".
std::optional<long long> ReadIntegerFile(const fs::path& path) {
  std::string text;
  if (!ReadSmallFile(path, &text))
    return std::nullopt;
  std::string_view value = TrimLineEnd(text);
  if (value.empty())
    return std::nullopt;
  long long number = 0;
  for (char c : value) {
    // The bound is checked before the digit is added, so the number stays far below the long long
    // limit. Any sign or other character rejects the file, so "-1" gives nothing while "12\n"
    // gives 12.
    if (c < '0' || c > '9' || number > 1'000'000'000'000LL)
      return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// A "0x10de" id file of a PCI device.
std::optional<uint16_t> ReadPciIdFile(const fs::path& path) {
  std::string text;
  if (!ReadSmallFile(path, &text))
    return std::nullopt;
  std::string_view value = TrimLineEnd(text);
  // The file needs the "0x" prefix and one to four hex digits, so the result always fits in 16
  // bits: "0x10de\n" gives 0x10de, while "0x10de0" and "0x" give nothing.
  if (value.size() < 3 || value[0] != '0' ||
      (value[1] != 'x' && value[1] != 'X'))
    return std::nullopt;
  value.remove_prefix(2);
  if (value.empty() || value.size() > 4)
    return std::nullopt;
  unsigned int id = 0;
  for (char c : value) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    id = id * 16 + static_cast<unsigned int>(digit);
  }
  return static_cast<uint16_t>(id);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// "10de" at the start of `text` -> 0x10de.
std::optional<uint16_t> ParseHex4(std::string_view text) {
  // Only the first four characters are read and the rest is ignored, so "10de  NVIDIA Corporation"
  // gives 0x10de.
  if (text.size() < 4)
    return std::nullopt;
  unsigned int value = 0;
  for (size_t i = 0; i < 4; ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0)
      return std::nullopt;
    value = value * 16 + static_cast<unsigned int>(digit);
  }
  return static_cast<uint16_t>(value);
}

// The number of a "card<N>" entry; nothing for connectors ("card0-HDMI-A-1"),
// render nodes and anything else.
std::optional<long> CardNumber(const std::string& name) {
  // A bare "card" is rejected, and "card0-HDMI-A-1" fails at the '-'. The bound stops an overlong
  // run of digits from overflowing.
  if (name.size() <= 4 || name.compare(0, 4, "card") != 0)
    return std::nullopt;
  long number = 0;
  for (size_t i = 4; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 1'000'000)
      return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// The kHz value is truncated to whole MHz: "2400000" gives 2400 and "999" gives 0, which is the
// same as not told.
unsigned int KhzFileToMhz(const fs::path& path) {
  std::optional<long long> khz = ReadIntegerFile(path);
  if (!khz || *khz / 1000 > UINT32_MAX)
    return 0;
  return static_cast<unsigned int>(*khz / 1000);
}

}  // namespace

std::vector<NetAdapter> ReadNetAdapters(const fs::path& sys_class_net) {
  std::vector<NetAdapter> adapters;
  std::error_code ec;
  fs::directory_iterator it(sys_class_net, ec);
  if (ec)
    return adapters;
  // An interface is kept only when its type, ifindex and address files can all be read. The name
  // comes from the directory entry itself.
  for (const fs::directory_entry& entry : it) {
    const fs::path& dir = entry.path();
    std::optional<long long> type = ReadIntegerFile(dir / "type");
    std::optional<long long> ifindex = ReadIntegerFile(dir / "ifindex");
    std::string address;
    if (!type || !ifindex || !ReadSmallFile(dir / "address", &address))
      continue;
    NetAdapter adapter;
    adapter.name = dir.filename().string();
    adapter.type = static_cast<int>(*type);
    adapter.ifindex = static_cast<int>(*ifindex);
    // The same error code is reused, and a failed exists() counts as not wireless.
    adapter.wireless =
        fs::exists(dir / "wireless", ec) || fs::exists(dir / "phy80211", ec);
    adapter.address = std::string(TrimLineEnd(address));
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::optional<std::array<uint8_t, 6>> ParseHardwareAddress(
    std::string_view text) {
  text = TrimLineEnd(text);
  // Exactly six two-digit groups separated by ':'.
  if (text.size() != 17)
    return std::nullopt;
  std::array<uint8_t, 6> bytes{};
  for (size_t i = 0; i < 6; ++i) {
    int high = HexDigit(text[i * 3]);
    int low = HexDigit(text[i * 3 + 1]);
    if (high < 0 || low < 0 || (i < 5 && text[i * 3 + 2] != ':'))
      return std::nullopt;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return bytes;
}

// The list is taken by value, so the sort leaves the caller's copy alone. The stable sort keeps
// directory order for equal indexes.
std::vector<std::string> EthernetAddresses(std::vector<NetAdapter> adapters) {
  constexpr int kArphrdEther = 1;
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const NetAdapter& a, const NetAdapter& b) {
                     return a.ifindex < b.ifindex;
                   });
  std::vector<std::string> addresses;
  for (const NetAdapter& adapter : adapters) {
    if (adapter.type != kArphrdEther || adapter.wireless)
      continue;
    std::optional<std::array<uint8_t, 6>> bytes =
        ParseHardwareAddress(adapter.address);
    // An adapter whose address does not parse, such as an empty one, is dropped instead of giving
    // a blank entry.
    if (bytes)
      addresses.push_back(FormatMacAddress(*bytes));
  }
  return addresses;
}

std::string LookUpPciName(std::string_view pci_ids_text,
                          uint16_t vendor,
                          uint16_t device) {
  std::string vendor_name;
  bool in_vendor = false;
  // The text is split at '\n' with no copy. Trimming each line also strips '\r', so files with
  // CRLF line ends match too.
  while (!pci_ids_text.empty()) {
    size_t end = pci_ids_text.find('\n');
    std::string_view line = pci_ids_text.substr(0, end);
    pci_ids_text.remove_prefix(
        end == std::string_view::npos ? pci_ids_text.size() : end + 1);
    line = TrimLineEnd(line);
    if (line.empty() || line[0] == '#')
      continue;
    // Once the vendor has matched, the next line without a tab ends its block. With "10de  NVIDIA
    // Corporation" followed by "\t0abc  Example", the ids 0x10de and 0x0abc give "NVIDIA
    // Corporation Example".
    if (line[0] != '\t') {
      // A vendor line "10de  NVIDIA Corporation" (or a class section).
      if (in_vendor)
        return std::string();  // The vendor's block ended without the device.
      std::optional<uint16_t> id = ParseHex4(line);
      if (id && *id == vendor && line.size() > 6 && line.substr(4, 2) == "  ") {
        vendor_name = std::string(line.substr(6));
        in_vendor = true;
      }
      continue;
    }
    if (!in_vendor || line.size() < 2 || line[1] == '\t')
      continue;  // Not our vendor, or a subsystem line.
    std::string_view device_line = line.substr(1);
    std::optional<uint16_t> id = ParseHex4(device_line);
    if (id && *id == device && device_line.size() > 6 &&
        device_line.substr(4, 2) == "  ") {
      return vendor_name + " " + std::string(device_line.substr(6));
    }
  }
  return std::string();
}

std::vector<std::string> ReadDisplayAdapterDescriptions(
    const fs::path& sys_class_drm,
    const fs::path& pci_ids) {
  std::vector<std::pair<long, fs::path>> cards;
  std::error_code ec;
  fs::directory_iterator it(sys_class_drm, ec);
  if (ec)
    return {};
  for (const fs::directory_entry& entry : it) {
    std::optional<long> number = CardNumber(entry.path().filename().string());
    if (number)
      cards.emplace_back(*number, entry.path());
  }
  // The pairs sort by number first, so card2 comes before card10, which name order would not give.
  std::sort(cards.begin(), cards.end());

  // The database is read at most once, and only when the first PCI card is met. An empty path or a
  // failed read leaves the text empty, so every lookup falls back to the ids.
  std::string database;
  bool database_read = false;
  std::vector<std::string> descriptions;
  for (const auto& [number, card] : cards) {
    const fs::path device = card / "device";
    std::optional<uint16_t> vendor_id = ReadPciIdFile(device / "vendor");
    std::optional<uint16_t> device_id = ReadPciIdFile(device / "device");
    if (vendor_id && device_id) {
      if (!database_read) {
        database_read = true;
        if (!pci_ids.empty())
          ReadSmallFile(pci_ids, &database);
      }
      std::string name = LookUpPciName(database, *vendor_id, *device_id);
      if (name.empty()) {
        char ids[32];
        // "%04X" pads and upper-cases, so vendor 0x1af4 with device 0x1050 gives
        // "VEN_1AF4&DEV_1050", which is 17 characters and well within the buffer.
        std::snprintf(ids, sizeof(ids), "VEN_%04X&DEV_%04X", *vendor_id,
                      *device_id);
        name = ids;
      }
      descriptions.push_back(std::move(name));
      continue;
    }
    // A card without PCI ids is named by the last part of its driver link, so ".../drivers/vc4"
    // gives "vc4".
    fs::path driver = fs::read_symlink(device / "driver", ec);
    if (!ec && !driver.filename().empty())
      descriptions.push_back(driver.filename().string());
  }
  return descriptions;
}

std::optional<uint32_t> ReadNvidiaDriverVersion(const fs::path& sys_module) {
  std::string text;
  if (!ReadSmallFile(sys_module / "nvidia" / "version", &text))
    return std::nullopt;
  return ParseNvidiaDriverVersion(text);
}

unsigned int ReadRatedCpuMhz(const fs::path& sys_cpu, int processor_index) {
  // For index 0 this reads <sys_cpu>/cpu0/cpufreq/base_frequency.
  return KhzFileToMhz(sys_cpu / ("cpu" + std::to_string(processor_index)) /
                      "cpufreq" / "base_frequency");
}

unsigned int ReadCurrentCpuMhz(const fs::path& cpuinfo,
                               const fs::path& sys_cpu,
                               int processor_index) {
  std::string text;
  if (ReadSmallFile(cpuinfo, &text)) {
    // A result of 0 from the cpuinfo parser counts as not found, and the cpufreq file is then
    // tried.
    unsigned int mhz = ParseCpuinfoMhz(text, processor_index);
    if (mhz != 0)
      return mhz;
  }
  return KhzFileToMhz(sys_cpu / ("cpu" + std::to_string(processor_index)) /
                      "cpufreq" / "scaling_cur_freq");
}

void ReadCpuidBrandLeaves(uint32_t* highest_extended_leaf,
                          std::array<CpuidRegisters, 3>* brand_leaves) {
  *highest_extended_leaf = 0;
  *brand_leaves = {};
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Leaf 0x80000000 gives the highest extended leaf in eax.
  __cpuid(0x80000000u, eax, ebx, ecx, edx);
  *highest_extended_leaf = eax;
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t leaf = 0x80000002u + i;
    // Leaves above the highest are never queried and stay zero: with a highest leaf of 0x80000003,
    // only the first two entries are filled.
    if (leaf > *highest_extended_leaf)
      break;
    __cpuid(leaf, eax, ebx, ecx, edx);
    (*brand_leaves)[i] = {eax, ebx, ecx, edx};
  }
#endif
}

LinuxOsSource ReadLinuxOsSource(const fs::path& etc_os_release,
                                const fs::path& lib_os_release) {
  LinuxOsSource source;
  std::string text;
  // The || stops at the first file that reads, so the /usr/lib copy is used only when /etc fails.
  // If both fail, os_release keeps its default.
  if (ReadSmallFile(etc_os_release, &text) ||
      ReadSmallFile(lib_os_release, &text)) {
    source.os_release = ParseOsRelease(text);
  }
  struct utsname names;
  // When uname fails, the three kernel fields keep their defaults.
  if (uname(&names) == 0) {
    source.kernel_name = names.sysname;
    source.kernel_release = names.release;
    source.machine = names.machine;
  }
  return source;
}

std::vector<fs::path> DefaultPciIdsFiles() {
  // The probes try these in this order, so the first file that exists wins.
  return {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};
}

}  // namespace platform
