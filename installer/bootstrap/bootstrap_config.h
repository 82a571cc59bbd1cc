#ifndef INSTALLER_BOOTSTRAP_BOOTSTRAP_CONFIG_H_
#define INSTALLER_BOOTSTRAP_BOOTSTRAP_CONFIG_H_

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace installer {

// The process's command line as one text (GetCommandLineW): the program's
// arguments quoted so that CommandLineToArgv gives them back. Set once by
// the program's entry point; empty until then, and when an argument is not
// valid UTF-8 (SetProcessCommandLine then answers false).
std::u16string_view GetProcessCommandLine();
bool SetProcessCommandLine(int argc, const char* const* argv);

// Splits a command line as CommandLineToArgvW does: the program name ends
// at the first blank or tab, or, when it begins with a quotation mark, at
// the next one; in the arguments 2n backslashes before a quotation mark
// give n backslashes and the mark toggles quoting, 2n+1 give n and a
// literal mark, and "" inside quotes gives a mark.
std::vector<std::u16string> CommandLineToArgv(std::u16string_view command_line);

// The parsed command line of one run.
struct BootstrapConfig {
  enum class Operation { kInstall, kCleanup };

  std::vector<std::u16string> arguments;  // the first is the program's name
  int32_t argument_count = 0;
  std::u16string_view command_line;  // the process's own, not copied
  Operation operation = Operation::kInstall;
};

// Parses the process's command line. "--cleanup" (any letter case, any
// position after the program's name) selects the clean-up operation;
// "--chrome-sxs", "--chrome", "--chrome-frame", "--multi-install" and
// "--system-level" are recognised and change nothing. False when the
// command line cannot be split.
bool ParseBootstrapConfig(std::u16string_view command_line,
                          BootstrapConfig* config);
void ClearBootstrapConfig(BootstrapConfig* config);

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_BOOTSTRAP_CONFIG_H_
