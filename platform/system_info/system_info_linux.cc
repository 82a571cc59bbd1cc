/*
 * Linux probes for the machine description. Each probe reads kernel or system files at the fixed
 * paths below and hands them to the reading, parsing and rounding helpers of
 * system_info_sources.h, which take those paths as arguments, as the tests feed them temporary
 * folders.
 */
#include "platform/system_info/system_info.h"

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/system_info/system_info_sources.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

const char kSysCpu[] = "/sys/devices/system/cpu";

}  // namespace

std::string GetNowText() {
  time_t now = time(nullptr);
  char text[32] = {};  // ctime_r needs at least 26 bytes.
  if (!ctime_r(&now, text))
    return std::string();
  return text;
}

std::string GetOsInfo() {
  return ComposeLinuxOsInfo(
      ReadLinuxOsSource("/etc/os-release", "/usr/lib/os-release"));
}

unsigned int GetCpuMhz(int processor_index) {
  // The rated clock is tried first; the current clock from /proc/cpuinfo is asked only when it
  // reads 0.
  unsigned int mhz = ReadRatedCpuMhz(kSysCpu, processor_index);
  if (mhz == 0)
    mhz = ReadCurrentCpuMhz("/proc/cpuinfo", kSysCpu, processor_index);
  return RoundCpuMhz(mhz);
}

std::string GetCpuDesc() {
  uint32_t highest_extended_leaf = 0;
  std::array<CpuidRegisters, 3> leaves;
  ReadCpuidBrandLeaves(&highest_extended_leaf, &leaves);
  return BrandFromCpuidLeaves(highest_extended_leaf, leaves);
}

int GetCpuCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 0;
}

unsigned int GetTotalRamMb() {
  std::string meminfo;
  // Read whole in 4 KB pieces; a file that cannot be opened leaves the text empty for the parser.
  FILE* file = fopen("/proc/meminfo", "re");
  if (file) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
      meminfo.append(buffer, n);
    fclose(file);
  }
  return RoundTotalRamMb(ParseMemTotalBytes(meminfo));
}

std::vector<std::string> GetVideoCardInfo() {
  fs::path pci_ids;
  std::error_code ec;
  // The first hardware-name database that exists is used; with none, pci_ids stays empty.
  for (const fs::path& candidate : DefaultPciIdsFiles()) {
    if (fs::is_regular_file(candidate, ec)) {
      pci_ids = candidate;
      break;
    }
  }
  std::vector<std::string> descriptions =
      ReadDisplayAdapterDescriptions("/sys/class/drm", pci_ids);
  // With no adapter there is nothing to rewrite, so the driver version is not read.
  if (descriptions.empty())
    return descriptions;
  return RewriteVideoCardInfo(std::move(descriptions),
                              ReadNvidiaDriverVersion("/sys/module"));
}

std::vector<std::string> GetMacAddr() {
  return EthernetAddresses(ReadNetAdapters("/sys/class/net"));
}

RtlOsVersion GetRtlOsVersion() {
  return RtlOsVersion();
}

}  // namespace platform
