/*
 * Holds a program's command line as argv_, with the program at index 0, switches from index 1 up
 * to begin_args_, and plain arguments after them, plus switches_, which maps each lower-cased
 * switch name without its prefix to its last value. Input comes from an argv array, from one
 * string split by CommandLineToArgvW rules, or from appended switches and arguments; every switch
 * goes through AppendSwitchNative, which updates the map and argv_ together. GetCommandLineString
 * quotes entries by the same rules, so FromString can read its output back. One process-wide
 * instance lives in a global that Init sets and Reset clears, and ForCurrentProcess requires Init
 * to have run.
 */
#include "base/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace base {

namespace {

// Created by Init and deleted by Reset; null means the process command line is not set up.
CommandLine* g_current_process_commandline = nullptr;

const char kSwitchTerminator[] = "--";
const char kSwitchValueSeparator[] = "=";
// As on Windows, "/" starts a switch too. "--" comes first so that it wins
// over "-".
const char* const kSwitchPrefixes[] = {"--", "-", "/"};

// Returns the length of the first matching prefix, or 0. "--v" matches "--" before "-" is tried,
// so the name is "v" and not "-v".
size_t GetSwitchPrefixLength(std::string_view string) {
  for (const char* prefix : kSwitchPrefixes) {
    std::string_view prefix_view(prefix);
    if (string.substr(0, prefix_view.size()) == prefix_view)
      return prefix_view.size();
  }
  return 0;
}

// Fills |switch_string| (prefix and name as written) and |switch_value|
// when |string| is a switch.
bool IsSwitch(const std::string& string,
              std::string* switch_string,
              std::string* switch_value) {
  switch_string->clear();
  switch_value->clear();
  size_t prefix_length = GetSwitchPrefixLength(string);
  // A lone prefix such as "-", "/" or the terminator "--" is not a switch, so it stays an
  // argument.
  if (prefix_length == 0 || prefix_length == string.length())
    return false;
  // Only the first "=" splits: "--x=a=b" gives the switch "--x" and the value "a=b". With no "="
  // the value stays empty.
  const size_t equals_position = string.find(kSwitchValueSeparator);
  *switch_string = string.substr(0, equals_position);
  if (equals_position != std::string::npos)
    *switch_value = string.substr(equals_position + 1);
  return true;
}

// Quotes |arg| as CommandLineToArgvW reads it back: only when it holds a
// blank, a tab or a quote (or is empty); quotes are escaped, and so are the
// backslashes right before a quote or before the closing quote.
std::string QuoteForCommandLineToArgvW(const std::string& arg) {
  // An empty argument is not returned bare; it becomes a pair of quotes, so it survives a later
  // split.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
    return arg;
  std::string out;
  out.push_back('"');
  for (size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] == '\\') {
      size_t start = i, end = start + 1;
      for (; end < arg.size() && arg[end] == '\\'; ++end) {
      }
      size_t backslash_count = end - start;
      // Backslashes escape only when a quote follows; the closing quote
      // counts too.
      if (end == arg.size() || arg[end] == '"')
        backslash_count *= 2;
      // For "a b\" the final backslash comes right before the closing quote, so it is written
      // twice; the splitter reads the pair back as one backslash.
      out.append(backslash_count, '\\');
      // Jumps to the last backslash of the run, so the loop's ++i lands on the character after it.
      i = end - 1;
    } else if (arg[i] == '"') {
      out.push_back('\\');
      out.push_back('"');
    } else {
      out.push_back(arg[i]);
    }
  }
  out.push_back('"');
  return out;
}

// The file holds the process's arguments, each ending in a NUL byte.
std::string ReadProcSelfCmdline() {
  std::string contents;
  ReadFileToString(FilePath("/proc/self/cmdline"), &contents);
  return contents;
}

}  // namespace

// argv_ starts with one empty program slot and begin_args_ is 1, so the first switch goes at index
// 1. Every constructor here starts this way.
CommandLine::CommandLine(NoProgram no_program) : argv_(1), begin_args_(1) {}

CommandLine::CommandLine(const FilePath& program) : argv_(1), begin_args_(1) {
  SetProgram(program);
}

CommandLine::CommandLine(int argc, const CharType* const* argv)
    : argv_(1), begin_args_(1) {
  InitFromArgv(argc, argv);
}

CommandLine::CommandLine(const StringVector& argv) : argv_(1), begin_args_(1) {
  InitFromArgv(argv);
}

CommandLine::CommandLine(const CommandLine& other) = default;
CommandLine& CommandLine::operator=(const CommandLine& other) = default;
CommandLine::~CommandLine() = default;

// static
bool CommandLine::Init(int argc, const char* const* argv) {
  if (g_current_process_commandline)
    return false;  // Already set up; keep the first.
  // The global is created empty and then filled, so it is already set while parsing runs.
  g_current_process_commandline = new CommandLine(NO_PROGRAM);
  if (argc > 0 && argv) {
    g_current_process_commandline->InitFromArgv(argc, argv);
  } else {
    // NUL-separated arguments as the kernel keeps them.
    std::string cmdline = ReadProcSelfCmdline();
    StringVector args;
    size_t start = 0;
    // Each NUL ends one argument. The last argument is NUL-terminated too, so start then equals
    // the size and no empty trailing argument is added: "a", NUL, "b", NUL gives "a" and "b".
    while (start < cmdline.size()) {
      size_t end = cmdline.find('\0', start);
      if (end == std::string::npos)
        end = cmdline.size();
      args.push_back(cmdline.substr(start, end - start));
      start = end + 1;
    }
    g_current_process_commandline->InitFromArgv(args);
  }
  return true;
}

// static
void CommandLine::Reset() {
  // Deleting null does nothing, so Reset also works when Init never ran, and Init may run again
  // afterwards.
  delete g_current_process_commandline;
  g_current_process_commandline = nullptr;
}

// static
CommandLine* CommandLine::ForCurrentProcess() {
  CHECK(g_current_process_commandline)
      << "CommandLine::Init must be called first";
  return g_current_process_commandline;
}

// static
bool CommandLine::InitializedForCurrentProcess() {
  return g_current_process_commandline != nullptr;
}

// static
CommandLine::StringVector CommandLine::SplitCommandLineString(
    std::string_view command_line) {
  StringVector args;
  const char* s = command_line.data();
  const char* const end = s + command_line.size();

  // The program name ends at the next quote when it starts with one, else
  // at the next blank; backslashes are plain characters in it.
  std::string program;
  // A missing closing quote makes the rest of the string the program name.
  if (s < end && *s == '"') {
    ++s;
    while (s < end && *s != '"')
      program.push_back(*s++);
    if (s < end)
      ++s;  // The closing quote.
  } else {
    while (s < end && *s != ' ' && *s != '\t')
      program.push_back(*s++);
  }
  // The program is pushed even when it is empty, for example when the string starts with a blank.
  args.push_back(program);

  while (s < end && (*s == ' ' || *s == '\t'))
    ++s;

  // The arguments: |quote_count| is 1 inside quotes; 2n backslashes before
  // a quote give n backslashes and the quote toggles quoting; 2n+1 give n
  // and a literal quote; three quotes in a row give a literal quote.
  std::string arg;
  // in_arg is true only when something follows the blanks, so trailing blanks add no empty
  // argument: "prog  a  " gives prog and a.
  bool in_arg = s < end;
  int backslash_count = 0;
  // Between runs of quotes quote_count is 0 or 1. A run that reaches 2 resets it to 0, and a third
  // quote adds a literal quote and also resets it.
  int quote_count = 0;
  while (s < end) {
    char c = *s;
    // Blanks end an argument only outside quotes; inside quotes they are kept.
    if ((c == ' ' || c == '\t') && quote_count == 0) {
      // The argument ends; skip to the next one.
      args.push_back(arg);
      arg.clear();
      backslash_count = 0;
      while (s < end && (*s == ' ' || *s == '\t'))
        ++s;
      in_arg = s < end;
      continue;
    }
    if (c == '\\') {
      // Backslashes are kept as they come and trimmed only if a quote follows, so a\b keeps its
      // backslash.
      arg.push_back('\\');
      ++backslash_count;
      ++s;
      continue;
    }
    if (c == '"') {
      if ((backslash_count & 1) == 0) {
        // Half the backslashes stay; the quote toggles quoting.
        arg.resize(arg.size() - backslash_count / 2);
        ++quote_count;
      } else {
        // Half the backslashes stay and the quote is literal.
        arg.resize(arg.size() - backslash_count / 2 - 1);
        arg.push_back('"');
      }
      ++s;
      backslash_count = 0;
      // Count the quotes that follow at once.
      while (s < end && *s == '"') {
        // An opening quote followed by two more reaches 3, which adds one literal quote and leaves
        // quoting.
        if (++quote_count == 3) {
          arg.push_back('"');
          quote_count = 0;
        }
        ++s;
      }
      if (quote_count == 2)
        quote_count = 0;
      continue;
    }
    arg.push_back(c);
    backslash_count = 0;
    ++s;
  }
  // Adds the last argument; the text after an unterminated quote is still returned.
  if (in_arg)
    args.push_back(arg);
  return args;
}

// static
CommandLine CommandLine::FromString(std::u16string_view command_line) {
  CommandLine cmd(NO_PROGRAM);
  cmd.ParseFromString(command_line);
  return cmd;
}

// static
CommandLine CommandLine::FromString(std::string_view command_line) {
  CommandLine cmd(NO_PROGRAM);
  cmd.ParseFromString(command_line);
  return cmd;
}

void CommandLine::ParseFromString(std::u16string_view command_line) {
  ParseFromString(UTF16ToUTF8(command_line));
}

void CommandLine::ParseFromString(std::string_view command_line) {
  // An empty or whitespace-only string returns early and leaves the object unchanged. Through
  // FromString this gives an empty program.
  command_line = TrimWhitespaceASCII(command_line, TRIM_ALL);
  if (command_line.empty())
    return;
  InitFromArgv(SplitCommandLineString(command_line));
}

void CommandLine::InitFromArgv(int argc, const CharType* const* argv) {
  StringVector new_argv;
  for (int i = 0; i < argc; ++i)
    new_argv.push_back(argv[i] ? argv[i] : "");
  InitFromArgv(new_argv);
}

void CommandLine::InitFromArgv(const StringVector& argv) {
  // Earlier content is discarded, so a second call replaces the command line instead of adding to
  // it.
  argv_ = StringVector(1);
  switches_.clear();
  begin_args_ = 1;
  SetProgram(argv.empty() ? FilePath() : FilePath(argv[0]));
  AppendSwitchesAndArguments(argv);
}

void CommandLine::AppendSwitchesAndArguments(const StringVector& argv) {
  bool parse_switches = true;
  for (size_t i = 1; i < argv.size(); ++i) {
    std::string arg(TrimWhitespaceASCII(argv[i], TRIM_ALL));
    std::string switch_string;
    std::string switch_value;
    // Once "--" is seen, parse_switches stays false. The "--" itself and everything after it
    // become arguments, so a later "/tmp/file" is not read as a switch.
    parse_switches &= (arg != kSwitchTerminator);
    if (parse_switches && IsSwitch(arg, &switch_string, &switch_value))
      AppendSwitchNative(switch_string, switch_value);
    else
      AppendArgNative(arg);
  }
}

FilePath CommandLine::GetProgram() const {
  return FilePath(argv_[0]);
}

void CommandLine::SetProgram(const FilePath& program) {
  argv_[0] = std::string(TrimWhitespaceASCII(program.value(), TRIM_ALL));
}

bool CommandLine::HasSwitch(std::string_view switch_string) const {
  // The lookup is lower-cased, so "OPEN_PATCH_MODULE" finds "open_patch_module". No prefix is
  // stripped, so "--v" does not find "v".
  return switches_.find(ToLowerASCII(switch_string)) != switches_.end();
}

std::string CommandLine::GetSwitchValueASCII(
    std::string_view switch_string) const {
  StringType value = GetSwitchValueNative(switch_string);
  // A missing switch gives "" without the warning, because an empty value counts as ASCII.
  if (!IsStringASCII(value)) {
    LOG(WARNING) << "Value of switch (" << switch_string << ") must be ASCII.";
    return std::string();
  }
  return value;
}

FilePath CommandLine::GetSwitchValuePath(std::string_view switch_string) const {
  return FilePath(GetSwitchValueNative(switch_string));
}

CommandLine::StringType CommandLine::GetSwitchValueNative(
    std::string_view switch_string) const {
  auto result = switches_.find(ToLowerASCII(switch_string));
  // A missing switch and a switch with no value both give ""; HasSwitch tells them apart.
  return result == switches_.end() ? StringType() : result->second;
}

void CommandLine::AppendSwitch(const std::string& switch_string) {
  AppendSwitchNative(switch_string, StringType());
}

void CommandLine::AppendSwitchPath(const std::string& switch_string,
                                   const FilePath& path) {
  AppendSwitchNative(switch_string, path.value());
}

void CommandLine::AppendSwitchNative(const std::string& switch_string,
                                     const StringType& value) {
  // Only the prefix and name are lower-cased, not the value: "/CHANNEL" with "Ab" stores the key
  // "channel" with the value "Ab" and adds "/channel=Ab" to argv_.
  const std::string switch_key = ToLowerASCII(switch_string);
  StringType combined_switch_string(switch_key);
  size_t prefix_length = GetSwitchPrefixLength(combined_switch_string);
  auto insertion =
      switches_.insert(std::make_pair(switch_key.substr(prefix_length), value));
  // insert keeps an existing entry, so the value is assigned here to make the later switch win.
  if (!insertion.second)
    insertion.first->second = value;
  // Keep the prefix that was written; add "--" when there is none.
  if (prefix_length == 0)
    combined_switch_string = kSwitchPrefixes[0] + combined_switch_string;
  if (!value.empty())
    combined_switch_string += kSwitchValueSeparator + value;
  // Inserting at begin_args_ and then advancing it puts the switch after earlier switches and
  // before every argument. A repeated switch gets a second argv_ entry, while the map keeps one.
  argv_.insert(argv_.begin() + static_cast<ptrdiff_t>(begin_args_++),
               combined_switch_string);
}

void CommandLine::AppendSwitchASCII(const std::string& switch_string,
                                    const std::string& value_string) {
  AppendSwitchNative(switch_string, value_string);
}

void CommandLine::RemoveSwitch(std::string_view switch_key_without_prefix) {
  // The name must be given without a prefix, as the map stores it; "--v" finds nothing and nothing
  // changes.
  std::string key = ToLowerASCII(switch_key_without_prefix);
  auto it = switches_.find(key);
  if (it == switches_.end())
    return;
  switches_.erase(it);
  // Drop its entries among the switches of argv_.
  for (size_t i = 1; i < begin_args_;) {
    std::string switch_string;
    std::string switch_value;
    if (IsSwitch(argv_[i], &switch_string, &switch_value) &&
        ToLowerASCII(switch_string.substr(
            GetSwitchPrefixLength(switch_string))) == key) {
      argv_.erase(argv_.begin() + static_cast<ptrdiff_t>(i));
      --begin_args_;
    } else {
      ++i;
    }
  }
}

void CommandLine::CopySwitchesFrom(const CommandLine& source,
                                   const char* const switches[],
                                   size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Switches are copied in the order of |switches|, not in the order of |source|. Names that
    // |source| lacks are skipped.
    if (source.HasSwitch(switches[i]))
      AppendSwitchNative(switches[i], source.GetSwitchValueNative(switches[i]));
  }
}

CommandLine::StringVector CommandLine::GetArgs() const {
  // The arguments after the last switch, without the first "--".
  StringVector args(argv_.begin() + static_cast<ptrdiff_t>(begin_args_),
                    argv_.end());
  // Only the first "--" is removed; a second one stays as an argument.
  auto switch_terminator =
      std::find(args.begin(), args.end(), std::string(kSwitchTerminator));
  if (switch_terminator != args.end())
    args.erase(switch_terminator);
  return args;
}

void CommandLine::AppendArg(const std::string& value) {
  AppendArgNative(value);
}

void CommandLine::AppendArgPath(const FilePath& path) {
  AppendArgNative(path.value());
}

void CommandLine::AppendArgNative(const StringType& value) {
  argv_.push_back(value);
}

void CommandLine::AppendArguments(const CommandLine& other,
                                  bool include_program) {
  if (include_program)
    SetProgram(other.GetProgram());
  // Re-parses the entries of |other| after its program, so its switches land in the map and before
  // this object's arguments.
  AppendSwitchesAndArguments(other.argv());
}

void CommandLine::PrependWrapper(const StringType& wrapper) {
  if (wrapper.empty())
    return;
  // Splits only at spaces, with no handling of quotes; empty pieces are dropped.
  StringVector wrapper_argv =
      SplitString(wrapper, " ", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY);
  argv_.insert(argv_.begin(), wrapper_argv.begin(), wrapper_argv.end());
  // Advancing begin_args_ keeps later switches after the wrapper words and the existing switches.
  // GetProgram then returns the wrapper's first word.
  begin_args_ += wrapper_argv.size();
}

CommandLine::StringType CommandLine::GetCommandLineString() const {
  // The program is quoted like any argument, so a path with a blank gets quotes.
  StringType string = QuoteForCommandLineToArgvW(argv_[0]);
  StringType params = GetArgumentsString();
  if (!params.empty()) {
    string.append(" ");
    string.append(params);
  }
  return string;
}

CommandLine::StringType CommandLine::GetArgumentsString() const {
  StringType params;
  bool parse_switches = true;
  for (size_t i = 1; i < argv_.size(); ++i) {
    StringType arg = argv_[i];
    StringType switch_string;
    StringType switch_value;
    // Uses the same terminator rule as parsing, so switch-like entries after "--" are quoted
    // whole.
    parse_switches &= arg != kSwitchTerminator;
    if (i > 1)
      params.append(" ");
    if (parse_switches && IsSwitch(arg, &switch_string, &switch_value)) {
      // The prefix and name are written unquoted; only the value is quoted, as in --path="a b\\".
      params.append(switch_string);
      if (!switch_value.empty()) {
        params.append(kSwitchValueSeparator);
        params.append(QuoteForCommandLineToArgvW(switch_value));
      }
    } else {
      params.append(QuoteForCommandLineToArgvW(arg));
    }
  }
  return params;
}

}  // namespace base
