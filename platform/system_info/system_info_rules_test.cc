/*
 * Checks each rule against fixed inputs: brand assembly from CPUID leaves, clock and memory
 * rounding, video card and NVIDIA version rewriting, MAC formatting, Windows naming across many
 * version records, the 255-byte cut, os-release parsing, the Linux OS text and /proc parsing. Leaf
 * packs brand text into registers, and Extended builds an NT record with the extended fields set,
 * which keeps the Windows table short. Some expected Windows strings contain the service-pack text
 * twice because the composer appends it after layouts that already include it.
 */
#include "platform/system_info/system_info_rules.h"

#include <cstring>

#include "gtest/gtest.h"

namespace platform {
namespace {

// Packs 16 characters of brand text into one leaf's registers.
CpuidRegisters Leaf(const char (&text)[17]) {
  // The array holds 16 characters plus the literal's terminator; only the 16 are copied, four per
  // register in eax, ebx, ecx, edx order, the same order BrandFromCpuidLeaves lays them out.
  CpuidRegisters r;
  std::memcpy(&r.eax, text, 4);
  std::memcpy(&r.ebx, text + 4, 4);
  std::memcpy(&r.ecx, text + 8, 4);
  std::memcpy(&r.edx, text + 12, 4);
  return r;
}

TEST(SystemInfoRulesTest, BrandTakesTheLeavesTheProcessorHas) {
  const std::array<CpuidRegisters, 3> leaves = {Leaf("       Intel(R) "),
                                                Leaf("Core(TM) i7-8700"),
                                                Leaf(" CPU @ 3.20GHz\0\0")};
  // All three leaves, untrimmed.
  EXPECT_EQ("       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
            BrandFromCpuidLeaves(0x80000004u, leaves));
  // A highest leaf above 0x80000004 still reads only the three brand leaves.
  EXPECT_EQ("       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
            BrandFromCpuidLeaves(0x80000008u, leaves));
  // Only the leaves up to the highest one are stored.
  EXPECT_EQ("       Intel(R) Core(TM) i7-8700",
            BrandFromCpuidLeaves(0x80000003u, leaves));
  // No brand leaves at all.
  EXPECT_EQ("", BrandFromCpuidLeaves(0x80000001u, leaves));
  // Zero is below every extended leaf, so all three are skipped and the zeroed area gives an empty
  // text.
  EXPECT_EQ("", BrandFromCpuidLeaves(0, leaves));
  // The text ends at the first zero byte.
  const std::array<CpuidRegisters, 3> short_brand = {
      Leaf("AMD\0\0\0\0\0\0\0\0\0\0\0\0\0"), Leaf("Ryzen 5 5600X   "), {}};
  // The zeros in the first leaf end the text even though the second leaf holds characters.
  EXPECT_EQ("AMD", BrandFromCpuidLeaves(0x80000004u, short_brand));
}

TEST(SystemInfoRulesTest, ClockRoundsToHundredsHalvesUp) {
  const struct {
    unsigned int mhz;
    unsigned int rounded;
  } kCases[] = {{2394, 2400}, {2349, 2300}, {2350, 2400}, {0, 0},
                {49, 0},      {50, 100},    {3600, 3600}};
  // 49 and 50 mark the half-up boundary: 49+50=99 truncates to 0, while 50+50=100 stays 100.
  for (const auto& c : kCases)
    EXPECT_EQ(c.rounded, RoundCpuMhz(c.mhz)) << c.mhz;
}

TEST(SystemInfoRulesTest, MemoryAddsAQuarterAndRoundsDownTo512) {
  const struct {
    uint64_t mb;
    unsigned int rounded;
  } kCases[] = {{8191, 8192}, {8063, 7680}, {16310, 16384},
                {8000, 7680}, {0, 0},       {383, 0}};
  // Each case adds 128 and rounds down to 512: 16310+128=16438 gives 16384, and 383+128=511 gives
  // 0.
  for (const auto& c : kCases)
    EXPECT_EQ(c.rounded, RoundTotalRamMb(c.mb << 20)) << c.mb;
  // Bytes below a whole MB are dropped before the rounding.
  EXPECT_EQ(7680u, RoundTotalRamMb((8063ull << 20) + 1048575));
}

TEST(SystemInfoRulesTest, VideoCardRewrite) {
  EXPECT_EQ(std::vector<std::string>{"NVIDIAGeForceRTX3060+53141"},
            RewriteVideoCardInfo({"NVIDIA GeForce RTX 3060"}, 53141u));
  EXPECT_EQ(std::vector<std::string>{"Intel(R)UHDGraphics620"},
            RewriteVideoCardInfo({"Intel(R) UHD Graphics 620"}, std::nullopt));
  // Both '@' and '-' become '+' while the spaces vanish, and no driver suffix is added without a
  // version.
  EXPECT_EQ(std::vector<std::string>{"AMDRadeon(TM)Graphics+2.1GHz+X"},
            RewriteVideoCardInfo({"AMD Radeon(TM) Graphics @ 2.1 GHz-X"},
                                 std::nullopt));
  // Only the first adapter is rewritten; the others stay as they came.
  EXPECT_EQ((std::vector<std::string>{"A+B", "C - D"}),
            RewriteVideoCardInfo({"A - B", "C - D"}, std::nullopt));
  // An empty list stays empty even when a driver version is given.
  EXPECT_TRUE(RewriteVideoCardInfo({}, 53141u).empty());
}

TEST(SystemInfoRulesTest, NvidiaDriverVersionNumber) {
  EXPECT_EQ(53141u, ParseNvidiaDriverVersion("531.41"));
  // The third part and the trailing newline are ignored: 535 and 154 join to 535154.
  EXPECT_EQ(535154u, ParseNvidiaDriverVersion("535.154.05\n"));
  // The bad inputs fail for different reasons: no dot, an empty part, a non-digit, or a joined
  // number too large for 32 bits.
  for (const char* bad :
       {"", "531", "531.", ".41", "5a1.41", "x.y", "99999999999.1"}) {
    EXPECT_FALSE(ParseNvidiaDriverVersion(bad)) << bad;
  }
}

TEST(SystemInfoRulesTest, MacAddressFormat) {
  EXPECT_EQ("02-fc-00-0a-ff-01",
            FormatMacAddress({0x02, 0xfc, 0x00, 0x0a, 0xff, 0x01}));
}

// Builds a platform-2 record with both queries answered, so the edition comes from product_type
// and suite_mask; rtl_version stays zero and overrides nothing.
WindowsOsSource Extended(uint32_t major,
                         uint32_t minor,
                         uint32_t build,
                         uint8_t product_type,
                         bool wow64,
                         std::string csd = "",
                         uint16_t suite_mask = 0) {
  WindowsOsSource source;
  source.version.extended_available = true;
  source.version.basic_available = true;
  source.version.platform_id = 2;
  source.version.major_version = major;
  source.version.minor_version = minor;
  source.version.build_number = build;
  source.version.product_type = product_type;
  source.version.suite_mask = suite_mask;
  source.version.csd_version = std::move(csd);
  source.runs_on_64bit_system = wow64;
  return source;
}

TEST(SystemInfoRulesTest, WindowsNamingFromTheVersionRecord) {
  // The record says 6.2 but the kernel report says 10.0; the expected text shows that the report
  // wins.
  WindowsOsSource win10 = Extended(6, 2, 19045, 1, true);
  win10.rtl_version = {10, 0, 19045};
  WindowsOsSource win81 = Extended(6, 2, 9200, 1, true);
  win81.rtl_version = {6, 3, 9600};
  // Version 5.2 with product type 3 and the enterprise suite bit has no name in the table, so the
  // text starts at the edition.
  WindowsOsSource server2003 =
      Extended(5, 2, 3790, 3, false, "Service Pack 2", 0x0002);
  // A basic record only: the edition comes from product_options_type, matched regardless of case,
  // and build 0x05000565 prints as 1381.
  WindowsOsSource nt4;
  nt4.version.basic_available = true;
  nt4.version.platform_id = 2;
  nt4.version.major_version = 4;
  nt4.version.build_number = 0x05000565;  // Only the low word counts.
  nt4.version.csd_version = "Service Pack 6";
  nt4.product_options_type = "winnt";
  // Keeps the basic-only setup of nt4 but makes it 5.1, so is_xp selects "Standard Server" for
  // LanmanNT and the bitness word takes the place of the build.
  WindowsOsSource xp_basic_server = nt4;
  xp_basic_server.version.major_version = 5;
  xp_basic_server.version.minor_version = 1;
  xp_basic_server.version.csd_version = "";
  xp_basic_server.product_options_type = "LanmanNT";
  WindowsOsSource win95;
  win95.version.basic_available = true;
  win95.version.platform_id = 1;
  win95.version.major_version = 4;
  // The leading space puts 'B' at index 1, where the 9x rule looks; the service-pack text appended
  // at the end gives the double space in the expected text.
  win95.version.csd_version = " B";
  WindowsOsSource win98 = win95;
  win98.version.minor_version = 10;
  win98.version.csd_version = " A";
  // Neither query was answered, so the result is empty.
  WindowsOsSource nothing;
  WindowsOsSource future = Extended(11, 0, 1, 1, true);
  // Platform id 3 is outside 0 to 2, so the version numbers are ignored and the unknown text
  // results.
  WindowsOsSource unknown_platform = Extended(10, 0, 1, 1, true);
  unknown_platform.version.platform_id = 3;

  const struct {
    const char* what;
    WindowsOsSource source;
    const char* text;
  } kCases[] = {
      {"Windows 10 Pro", Extended(10, 0, 19045, 1, true),
       "Microsoft Windows Win10 Professional 64-Bit "},
      {"Windows 10 behind the compatibility layer", win10,
       "Microsoft Windows Win10 Professional 64-Bit "},
      {"Windows 8.1 behind the compatibility layer", win81,
       "Microsoft Windows Win8.1 Professional 64-Bit "},
      {"Windows 8 workstation: no build", Extended(6, 2, 9200, 1, false),
       "Microsoft Windows Win8 Professional 32-Bit "},
      {"Windows 7 SP1", Extended(6, 1, 7601, 1, true, "Service Pack 1"),
       "Microsoft Windows Win7 Professional 64-Bit Service Pack 1(Build "
       "7601)Service Pack 1"},
      {"Windows XP Home SP3",
       Extended(5, 1, 2600, 1, false, "Service Pack 3", 0x0200),
       "Microsoft Windows XP Personal 32-Bit Service Pack 3"},
      {"XP-era server", Extended(5, 1, 2600, 3, false, "", 0x0080),
       "Microsoft Windows .NET DataCenter Server 32-Bit "},
      {"Vista domain controller", Extended(6, 0, 6002, 2, true),
       "Microsoft Windows Vista 64-Bit "},
      {"Windows 2000", Extended(5, 0, 2195, 1, false, "Service Pack 4"),
       "Microsoft Windows 2000 Professional Service Pack 4(Build 2195)Service "
       "Pack 4"},
      {"Server 2003 has no name in the table", server2003,
       "Advanced Server Service Pack 2(Build 3790)Service Pack 2"},
      {"NT 4 with the basic record", nt4,
       "Microsoft Windows NT  Professional version 4.0 Service Pack 6 (Build "
       "1381)Service Pack 6"},
      {"basic record, LANMANNT on 5.1", xp_basic_server,
       "Microsoft Windows XP Standard Server 32-Bit "},
      {"Windows 95 OSR 2", win95, "Microsoft Windows 95 OSR 2  B"},
      {"Windows 98 SE", win98, "Microsoft Windows 98 SE  A"},
      {"both queries failed", nothing, ""},
      {"a version the table does not know", future, "Professional 64-Bit "},
      {"an unknown platform", unknown_platform, "Unknown Windows "},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.text, ComposeWindowsOsInfo(c.source)) << c.what;
}

TEST(SystemInfoRulesTest, OsTextIsCutAt255Bytes) {
  // A 300-byte service pack pushes the Windows text past 255 bytes; a 300-byte PRETTY_NAME does
  // the same for the Linux text.
  WindowsOsSource source = Extended(10, 0, 1, 1, true, std::string(300, 'S'));
  EXPECT_EQ(255u, ComposeWindowsOsInfo(source).size());
  LinuxOsSource linux_source;
  linux_source.os_release["PRETTY_NAME"] = std::string(300, 'L');
  EXPECT_EQ(255u, ComposeLinuxOsInfo(linux_source).size());
}

TEST(SystemInfoRulesTest, OsReleaseParsing) {
  // The input covers a comment, CRLF, single quotes that keep a backslash, escapes inside double
  // quotes, an unclosed quote, a line with no '=' and a key containing a hyphen.
  auto values = ParseOsRelease(
      "# a comment\n"
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\r\n"
      "NAME='Single quoted \\n kept'\n"
      "VERSION_ID=12\n"
      "ESCAPED=\"say \\\"hi\\\" \\$HOME\"\n"
      "UNCLOSED=\"oops\n"
      "not a line\n"
      "BAD-KEY=1\n");
  EXPECT_EQ("Debian GNU/Linux 12 (bookworm)", values["PRETTY_NAME"]);
  EXPECT_EQ("Single quoted \\n kept", values["NAME"]);
  EXPECT_EQ("12", values["VERSION_ID"]);
  EXPECT_EQ("say \"hi\" $HOME", values["ESCAPED"]);
  EXPECT_EQ(0u, values.count("UNCLOSED"));
  EXPECT_EQ(0u, values.count("BAD-KEY"));
  // Only the four valid keys remain; the lookups above add no entries because each of those keys
  // exists.
  EXPECT_EQ(4u, values.size());
}

TEST(SystemInfoRulesTest, LinuxOsText) {
  LinuxOsSource source;
  source.os_release = {{"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
                       {"NAME", "Debian GNU/Linux"}};
  source.kernel_name = "Linux";
  source.kernel_release = "6.1.0-18-amd64";
  source.machine = "x86_64";
  EXPECT_EQ("Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 64-Bit ",
            ComposeLinuxOsInfo(source));

  // Without PRETTY_NAME, NAME and VERSION are joined, and i686 contains no "64", so it counts as
  // 32-bit.
  source.os_release = {{"NAME", "Fedora Linux"}, {"VERSION", "39"}};
  source.machine = "i686";
  EXPECT_EQ("Fedora Linux 39 Linux 6.1.0-18-amd64 32-Bit ",
            ComposeLinuxOsInfo(source));

  // An empty source falls back to "Linux" and leaves out the empty uname fields; its empty machine
  // name counts as 32-bit.
  EXPECT_EQ("Linux 32-Bit ", ComposeLinuxOsInfo(LinuxOsSource()));
  for (const char* machine :
       {"x86_64", "aarch64", "ppc64le", "riscv64", "s390x"}) {
    EXPECT_TRUE(IsMachine64Bit(machine)) << machine;
  }
  for (const char* machine : {"i686", "armv7l", ""})
    EXPECT_FALSE(IsMachine64Bit(machine)) << machine;
}

TEST(SystemInfoRulesTest, ProcFiles) {
  EXPECT_EQ(24682120ull * 1024,
            ParseMemTotalBytes("MemTotal:       24682120 kB\n"
                               "MemFree:        24283196 kB\n"));
  // Text with no MemTotal line, or no text at all, gives 0.
  EXPECT_EQ(0u, ParseMemTotalBytes("MemFree: 1 kB\n"));
  EXPECT_EQ(0u, ParseMemTotalBytes(""));

  const char kCpuinfo[] =
      "processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2394.454\n\n"
      "processor\t: 1\nmodel name\t: X\ncpu MHz\t\t: 800.000\n\n";
  EXPECT_EQ(2394u, ParseCpuinfoMhz(kCpuinfo, 0));
  EXPECT_EQ(800u, ParseCpuinfoMhz(kCpuinfo, 1));
  // The text has no processor 2, so the result is 0.
  EXPECT_EQ(0u, ParseCpuinfoMhz(kCpuinfo, 2));
  // A processor with no cpu MHz line gives 0; the BogoMIPS figure is not used.
  EXPECT_EQ(0u, ParseCpuinfoMhz("processor\t: 0\nBogoMIPS\t: 50.00\n", 0));
}

}  // namespace
}  // namespace platform
