// The command line: a text split and parsed as the launcher's (narrow and
// wide), its switches and arguments read back, and the launcher's own
// switches asked of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/launcher_switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  base::CommandLine narrow = base::CommandLine::FromString(text);
  narrow.GetSwitches();
  narrow.GetArgs();
  narrow.GetSwitchValueASCII("channel");
  base::CommandLine again =
      base::CommandLine::FromString(narrow.GetCommandLineString());
  again.GetArgs();

  base::CommandLine wide =
      base::CommandLine::FromString(base::UTF8ToUTF16(text));
  wide.GetSwitchValuePath("install-archive");

  // The launcher reads its switches from the process's command line.
  base::CommandLine::Reset();
  const std::string program = "launcher.exe " + std::string(text);
  base::CommandLine::StringVector argv =
      base::CommandLine::SplitCommandLineString(program);
  std::vector<const char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(arg.c_str());
  base::CommandLine::Init(static_cast<int>(pointers.size()), pointers.data());
  IsOpenPatchModule();
  IsNotDeleteTempDir();
  IsAutoStartDownload();
  IsOnlyTestUnzip();
  return 0;
}
