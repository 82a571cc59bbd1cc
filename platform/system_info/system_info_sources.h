// Where the machine description comes from on this platform: procfs and
// sysfs files, the kernel's uname and the processor identification
// instruction. Each reader takes the folder it reads, so a laid-out copy of
// the tree can stand in for the real one.

#ifndef PLATFORM_SYSTEM_INFO_SYSTEM_INFO_SOURCES_H_
#define PLATFORM_SYSTEM_INFO_SYSTEM_INFO_SOURCES_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_info/system_info_rules.h"

namespace platform {

// One network interface of /sys/class/net.
struct NetAdapter {
  std::string name;
  int ifindex = 0;
  int type = 0;           // ARPHRD_* of the "type" file; 1 is Ethernet.
  bool wireless = false;  // Has a "wireless" or "phy80211" entry.
  std::string address;    // The "address" file, e.g. "02:fc:00:00:00:01".
};

// The interfaces under `sys_class_net` (normally /sys/class/net), in no
// particular order; unreadable entries are left out.
std::vector<NetAdapter> ReadNetAdapters(
    const std::filesystem::path& sys_class_net);

// "aa:bb:cc:dd:ee:ff" -> its six bytes; nothing when it is not such an
// address.
std::optional<std::array<uint8_t, 6>> ParseHardwareAddress(
    std::string_view text);

// The Ethernet addresses of `adapters` in interface-index order: wired
// Ethernet adapters only (type 1 and not wireless), formatted with
// FormatMacAddress(). Loopback, tunnels and wireless adapters are skipped.
std::vector<std::string> EthernetAddresses(std::vector<NetAdapter> adapters);

// The descriptions of the display adapters: the DRM cards under
// `sys_class_drm` (normally /sys/class/drm) in card-number order. A PCI card
// is named from the hardware database `pci_ids` ("<vendor> <device>") when
// its ids are listed there, else "VEN_xxxx&DEV_xxxx"; a card without PCI ids
// by its kernel driver's name. Cards with neither are skipped.
std::vector<std::string> ReadDisplayAdapterDescriptions(
    const std::filesystem::path& sys_class_drm,
    const std::filesystem::path& pci_ids);

// "<vendor name> <device name>" for the ids in the text of a pci.ids
// database; empty when either is not listed.
std::string LookUpPciName(std::string_view pci_ids_text,
                          uint16_t vendor,
                          uint16_t device);

// The loaded NVIDIA driver's version number from `sys_module` (normally
// /sys/module): nvidia/version parsed by ParseNvidiaDriverVersion().
std::optional<uint32_t> ReadNvidiaDriverVersion(
    const std::filesystem::path& sys_module);

// The processor's rated clock in MHz from cpufreq's base_frequency under
// `sys_cpu` (normally /sys/devices/system/cpu); 0 when not told.
unsigned int ReadRatedCpuMhz(const std::filesystem::path& sys_cpu,
                             int processor_index);

// The processor's current clock in MHz: the "cpu MHz" line of `cpuinfo`
// (normally /proc/cpuinfo), else cpufreq's scaling_cur_freq under `sys_cpu`;
// 0 when neither tells.
unsigned int ReadCurrentCpuMhz(const std::filesystem::path& cpuinfo,
                               const std::filesystem::path& sys_cpu,
                               int processor_index);

// The processor identification leaves that carry the brand text, from the
// real instruction; highest extended leaf 0 where there is none.
void ReadCpuidBrandLeaves(uint32_t* highest_extended_leaf,
                          std::array<CpuidRegisters, 3>* brand_leaves);

// This system's description: os-release (/etc/os-release, else
// /usr/lib/os-release) and uname.
LinuxOsSource ReadLinuxOsSource(const std::filesystem::path& etc_os_release,
                                const std::filesystem::path& lib_os_release);

// The hardware database files tried in order by the probes.
std::vector<std::filesystem::path> DefaultPciIdsFiles();

}  // namespace platform

#endif  // PLATFORM_SYSTEM_INFO_SYSTEM_INFO_SOURCES_H_
