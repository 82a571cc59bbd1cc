#ifndef BASE_COMMAND_LINE_H_
#define BASE_COMMAND_LINE_H_

#include <stddef.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace base {

// The command line of a program, parsed with the switch syntax of the
// Windows build: a switch starts with "--", "-" or "/", its name ends at
// "=" (the value follows) and is lower-cased; "--" alone ends switch
// parsing; everything else is an argument. Later duplicates overwrite
// earlier ones.
class CommandLine {
 public:
  using StringType = std::string;
  using CharType = StringType::value_type;
  using StringPieceType = std::string_view;
  using StringVector = std::vector<StringType>;
  using SwitchMap = std::map<std::string, StringType, std::less<>>;

  enum NoProgram { NO_PROGRAM };
  explicit CommandLine(NoProgram no_program);
  explicit CommandLine(const FilePath& program);
  CommandLine(int argc, const CharType* const* argv);
  explicit CommandLine(const StringVector& argv);
  CommandLine(const CommandLine& other);
  CommandLine& operator=(const CommandLine& other);
  ~CommandLine();

  // Sets up the process's command line from |argc|/|argv|; with argc 0 or a
  // null argv it is read from /proc/self/cmdline. False (and nothing
  // changed) when it was set up already.
  static bool Init(int argc, const char* const* argv);
  // Forgets the process's command line (tests, or before re-Init).
  static void Reset();
  // The process's command line; Init must have run.
  static CommandLine* ForCurrentProcess();
  static bool InitializedForCurrentProcess();

  // Splits |command_line| as CommandLineToArgvW does: the program name ends
  // at the next blank or, when it starts with a quote, at the next quote;
  // 2n backslashes before a quote give n and the quote toggles quoting,
  // 2n+1 give n and a literal quote; "" inside quotes gives a quote.
  static CommandLine FromString(std::u16string_view command_line);
  static CommandLine FromString(std::string_view command_line);
  // The same split as a list of arguments, program first.
  static StringVector SplitCommandLineString(std::string_view command_line);

  // The program, switches and arguments quoted for CommandLineToArgvW.
  StringType GetCommandLineString() const;
  // The same without the program.
  StringType GetArgumentsString() const;

  const StringVector& argv() const { return argv_; }

  FilePath GetProgram() const;
  void SetProgram(const FilePath& program);

  // Switch names are matched in lower case, without prefix.
  bool HasSwitch(std::string_view switch_string) const;
  bool HasSwitch(const char switch_constant[]) const {
    return HasSwitch(std::string_view(switch_constant));
  }
  // The value as ASCII ("" when it is not ASCII).
  std::string GetSwitchValueASCII(std::string_view switch_string) const;
  FilePath GetSwitchValuePath(std::string_view switch_string) const;
  StringType GetSwitchValueNative(std::string_view switch_string) const;
  const SwitchMap& GetSwitches() const { return switches_; }

  // Adds a switch (and value) before the arguments. The name is
  // lower-cased; a missing prefix becomes "--".
  void AppendSwitch(const std::string& switch_string);
  void AppendSwitchPath(const std::string& switch_string, const FilePath& path);
  void AppendSwitchNative(const std::string& switch_string,
                          const StringType& value);
  void AppendSwitchASCII(const std::string& switch_string,
                         const std::string& value);
  // Removes every occurrence of the switch.
  void RemoveSwitch(std::string_view switch_string);

  // Copies the listed switches that |source| has, with their values.
  void CopySwitchesFrom(const CommandLine& source,
                        const char* const switches[],
                        size_t count);

  // The arguments (not switches), without the first "--" terminator.
  StringVector GetArgs() const;
  void AppendArg(const std::string& value);
  void AppendArgPath(const FilePath& value);
  void AppendArgNative(const StringType& value);
  // Appends the switches and arguments of |other| (and its program when
  // |include_program|).
  void AppendArguments(const CommandLine& other, bool include_program);
  // Puts |wrapper| (split at blanks) in front of the program.
  void PrependWrapper(const StringType& wrapper);

  void ParseFromString(std::u16string_view command_line);
  void ParseFromString(std::string_view command_line);
  void InitFromArgv(int argc, const CharType* const* argv);
  void InitFromArgv(const StringVector& argv);

 private:
  CommandLine() = delete;

  void AppendSwitchesAndArguments(const StringVector& argv);

  StringVector argv_;
  SwitchMap switches_;
  size_t begin_args_ = 1;  // Index of the first argument in argv_.
};

}  // namespace base

#endif  // BASE_COMMAND_LINE_H_
