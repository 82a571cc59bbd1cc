/*
 * Tests the source readers against fake sysfs and procfs trees written into temporary folders. It
 * then runs each probe on this machine and checks only the shape of the answers: lengths,
 * suffixes, multiples and address formats.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "gtest/gtest.h"
#include "platform/system_info/system_info.h"
#include "platform/system_info/system_info_sources.h"
#include "tests/support/test_server.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using suite_test::ScopedTempDir;
using suite_test::WriteFileOrDie;

// Builds <root>/<name> with the ifindex, type and address files, as under /sys/class/net;
// `wireless` adds the wireless folder that marks a wireless adapter.
void AddNetAdapter(const fs::path& root,
                   const std::string& name,
                   int ifindex,
                   int type,
                   const std::string& address,
                   bool wireless = false) {
  const fs::path dir = root / name;
  WriteFileOrDie(dir / "ifindex", std::to_string(ifindex) + "\n");
  WriteFileOrDie(dir / "type", std::to_string(type) + "\n");
  WriteFileOrDie(dir / "address", address + "\n");
  if (wireless)
    fs::create_directories(dir / "wireless");
}

// Only wired adapters with a six-byte address remain. lo (type 772), wlan0 (wireless), tun0 (no
// address), odd0 (five bytes) and broken (no files) drop out. eth0 comes before enp3s0 because
// index 2 < 3, and addresses come out lower case with dashes.
TEST(SystemInfoSourcesTest, EthernetAddressesOfWiredAdaptersInIndexOrder) {
  ScopedTempDir net;
  AddNetAdapter(net.path(), "lo", 1, 772, "00:00:00:00:00:00");
  AddNetAdapter(net.path(), "enp3s0", 3, 1, "AA:BB:CC:DD:EE:0F");
  AddNetAdapter(net.path(), "eth0", 2, 1, "02:fc:00:00:00:01");
  AddNetAdapter(net.path(), "wlan0", 4, 1, "10:20:30:40:50:60", true);
  AddNetAdapter(net.path(), "tun0", 5, 65534, "");
  AddNetAdapter(net.path(), "odd0", 6, 1, "02:fc:00:00:00");
  fs::create_directories(net.path() / "broken");  // No files at all.

  EXPECT_EQ(
      (std::vector<std::string>{"02-fc-00-00-00-01", "aa-bb-cc-dd-ee-0f"}),
      EthernetAddresses(ReadNetAdapters(net.path())));
}

TEST(SystemInfoSourcesTest, NoEthernetAdapterGivesAnEmptyList) {
  ScopedTempDir net;
  AddNetAdapter(net.path(), "lo", 1, 772, "00:00:00:00:00:00");
  AddNetAdapter(net.path(), "wlan0", 2, 1, "10:20:30:40:50:60", true);
  EXPECT_TRUE(EthernetAddresses(ReadNetAdapters(net.path())).empty());
  // A missing folder yields no adapters rather than an error.
  EXPECT_TRUE(ReadNetAdapters(net.path() / "missing").empty());
}

TEST(SystemInfoSourcesTest, HardwareAddressParsing) {
  EXPECT_EQ((std::array<uint8_t, 6>{0x02, 0xfc, 0, 0, 0, 0x01}),
            ParseHardwareAddress("02:fc:00:00:00:01\n"));
  // Five bytes, seven bytes, dashes instead of colons and a non-hex digit are each rejected.
  for (const char* bad : {"", "02:fc:00:00:00", "02:fc:00:00:00:01:02",
                          "02-fc-00-00-00-01", "0g:fc:00:00:00:01"}) {
    EXPECT_FALSE(ParseHardwareAddress(bad)) << bad;
  }
}

// A pci.ids excerpt: vendor lines at the margin, device lines after one tab, subsystem lines after
// two, and a class section from the line starting with "C".
constexpr char kPciIds[] =
    "# pci.ids excerpt\n"
    "8086  Intel Corporation\n"
    "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
    "\t\t1028 085a  subsystem line\n"
    "10de  NVIDIA Corporation\n"
    "\t2504  GA106 [GeForce RTX 3060 Lite Hash Rate]\n"
    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
    "C 03  Display controller\n";

void AddPciCard(const fs::path& drm,
                const std::string& card,
                const std::string& vendor,
                const std::string& device) {
  WriteFileOrDie(drm / card / "device" / "vendor", vendor + "\n");
  WriteFileOrDie(drm / card / "device" / "device", device + "\n");
}

// Cards are ordered by their number (card0, card1, card2, card10), not by name text, and connector
// and render entries such as card0-HDMI-A-1 and renderD128 are not cards.
TEST(SystemInfoSourcesTest, DisplayAdaptersFromDrmCardsInCardOrder) {
  ScopedTempDir root;
  const fs::path drm = root.path() / "drm";
  const fs::path pci_ids = root.path() / "pci.ids";
  WriteFileOrDie(pci_ids, kPciIds);
  AddPciCard(drm, "card10", "0x1002", "0x73bf");  // Not in the database.
  AddPciCard(drm, "card1", "0x10de", "0x2504");
  AddPciCard(drm, "card0", "0x8086", "0x3e92");
  fs::create_directories(drm / "card0-HDMI-A-1");
  fs::create_directories(drm / "renderD128");
  // A card without PCI ids is named by its driver.
  fs::create_directories(root.path() / "drivers" / "simpledrm");
  fs::create_directories(drm / "card2" / "device");
  fs::create_symlink(root.path() / "drivers" / "simpledrm",
                     drm / "card2" / "device" / "driver");
  // A card that tells nothing is skipped.
  fs::create_directories(drm / "card3" / "device");

  const std::vector<std::string> expected = {
      "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]",
      "NVIDIA Corporation GA106 [GeForce RTX 3060 Lite Hash Rate]", "simpledrm",
      "VEN_1002&DEV_73BF"};
  // Vendor 1002 is listed but device 73bf is not, so card10 falls back to VEN_xxxx&DEV_xxxx with
  // upper-case hex.
  EXPECT_EQ(expected, ReadDisplayAdapterDescriptions(drm, pci_ids));

  // Without the hardware database the ids stand in for the names.
  EXPECT_EQ((std::vector<std::string>{"VEN_8086&DEV_3E92", "VEN_10DE&DEV_2504",
                                      "simpledrm", "VEN_1002&DEV_73BF"}),
            ReadDisplayAdapterDescriptions(drm, root.path() / "none"));
  EXPECT_TRUE(
      ReadDisplayAdapterDescriptions(root.path() / "nodrm", pci_ids).empty());
}

TEST(SystemInfoSourcesTest, PciNameLookup) {
  EXPECT_EQ("NVIDIA Corporation GA106 [GeForce RTX 3060 Lite Hash Rate]",
            LookUpPciName(kPciIds, 0x10de, 0x2504));
  // The device must be listed under its own vendor.
  EXPECT_EQ("", LookUpPciName(kPciIds, 0x10de, 0x3e92));
  EXPECT_EQ("", LookUpPciName(kPciIds, 0x1002, 0x73bf));
  EXPECT_EQ("", LookUpPciName(kPciIds, 0x1234, 0x0001));
}

TEST(SystemInfoSourcesTest, NvidiaDriverVersionFromTheModule) {
  ScopedTempDir module;
  EXPECT_FALSE(ReadNvidiaDriverVersion(module.path()));
  WriteFileOrDie(module.path() / "nvidia" / "version", "531.41\n");
  // The module's version text 531.41 becomes 53141, the number with its dot dropped.
  EXPECT_EQ(53141u, ReadNvidiaDriverVersion(module.path()));
}

TEST(SystemInfoSourcesTest, ClockSources) {
  ScopedTempDir root;
  const fs::path cpu = root.path() / "cpu";
  const fs::path cpuinfo = root.path() / "cpuinfo";
  EXPECT_EQ(0u, ReadRatedCpuMhz(cpu, 0));
  EXPECT_EQ(0u, ReadCurrentCpuMhz(cpuinfo, cpu, 0));

  WriteFileOrDie(cpu / "cpu0" / "cpufreq" / "base_frequency", "2394000\n");
  WriteFileOrDie(cpu / "cpu0" / "cpufreq" / "scaling_cur_freq", "800000\n");
  // base_frequency 2394000 kHz gives 2394 MHz. Until /proc/cpuinfo exists, the current clock comes
  // from scaling_cur_freq (800000 kHz gives 800). Once cpuinfo has a cpu MHz line, its 2349.998 is
  // cut to 2349.
  EXPECT_EQ(2394u, ReadRatedCpuMhz(cpu, 0));
  EXPECT_EQ(800u, ReadCurrentCpuMhz(cpuinfo, cpu, 0));
  WriteFileOrDie(cpuinfo, "processor\t: 0\ncpu MHz\t\t: 2349.998\n");
  EXPECT_EQ(2349u, ReadCurrentCpuMhz(cpuinfo, cpu, 0));
}

TEST(SystemInfoProbesTest, AnswerOnThisMachine) {
  const std::string now = GetNowText();
  // ctime text has a fixed width: 24 characters plus the newline.
  ASSERT_EQ(25u, now.size()) << now;  // "Thu Dec 17 04:10:47 2026\n"
  EXPECT_EQ('\n', now.back());

  const std::string os = GetOsInfo();
  EXPECT_TRUE(os.ends_with("-Bit ")) << os;

  EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), GetCpuCount());
  EXPECT_GT(GetTotalRamMb(), 0u);
  // The probes round RAM to multiples of 512 and the clock to multiples of 100, so these checks
  // hold on any machine.
  EXPECT_EQ(0u, GetTotalRamMb() % 512);
  EXPECT_EQ(0u, GetCpuMhz(0) % 100);

  const std::regex mac("[0-9a-f]{2}(-[0-9a-f]{2}){5}");
  for (const std::string& address : GetMacAddr())
    EXPECT_TRUE(std::regex_match(address, mac)) << address;

  for (const std::string& description : GetVideoCardInfo())
    EXPECT_FALSE(description.empty());

  RtlOsVersion rtl = GetRtlOsVersion();
  // This platform has no such kernel report, so the record is all zeros.
  EXPECT_EQ(0u, rtl.major_version);

#if defined(__x86_64__) || defined(__i386__)
  // The kernel reads the same brand leaves; it only trims the blanks.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::string model;
  while (std::getline(cpuinfo, line)) {
    if (line.starts_with("model name")) {
      // The value starts two characters after the colon, past ": ".
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  const std::string brand = GetCpuDesc();
  EXPECT_FALSE(brand.empty());
  // A hypervisor may give the kernel a model name of its own, so the two
  // are compared only where they share their first word.
  if (!model.empty() &&
      brand.substr(0, brand.find(' ')) == model.substr(0, model.find(' '))) {
    // The brand must contain the kernel's model name, which the kernel takes from the same leaves
    // with the blanks trimmed.
    EXPECT_NE(std::string::npos, brand.find(model)) << brand << " / " << model;
  }
#endif
}

}  // namespace
}  // namespace platform
