/*
 * Builds the process's command line as one UTF-16 text, splits such a text back into arguments,
 * and reads the run's operation from them. SetProcessCommandLine decodes each UTF-8 argument and
 * quotes it with AppendQuoted so that CommandLineToArgv gives the same arguments back. The result
 * is kept in one process-wide string that GetProcessCommandLine exposes. ParseBootstrapConfig
 * splits a command line with CommandLineToArgv and looks for the clean-up switch after the program
 * name; ClearBootstrapConfig resets a config to the install defaults.
 */
#include "installer/bootstrap/bootstrap_config.h"

#include "base/strings/string_util.h"
#include "installer/bootstrap/wide_text.h"

namespace installer {

namespace {

std::u16string& ProcessCommandLine() {
  // Created on first use and never destroyed. SetProcessCommandLine replaces its contents, which
  // may move its buffer, so views taken earlier should not be kept across that call.
  static std::u16string* command_line = new std::u16string();
  return *command_line;
}

// Quotes one argument so that CommandLineToArgv reads it back: only when it
// is empty or holds a blank, tab or quotation mark.
void AppendQuoted(std::u16string_view arg, std::u16string* out) {
  if (!arg.empty() &&
      arg.find_first_of(u" \t\"") == std::u16string_view::npos) {
    out->append(arg);
    return;
  }
  out->push_back(u'"');
  size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // A run of n backslashes before a quotation mark is written as 2n+1 backslashes, so the reader
    // gives back n and a literal mark: a\"b becomes "a\\\"b".
    if (c == u'"')
      out->append(2 * backslashes + 1, u'\\');
    else
      out->append(backslashes, u'\\');
    backslashes = 0;
    out->push_back(c);
  }
  out->append(2 * backslashes, u'\\');
  out->push_back(u'"');
}

// The only switch that changes what the program does. "--chrome-sxs",
// "--chrome", "--chrome-frame", "--multi-install" and "--system-level" are
// recognised and change nothing; like every argument they reach setup.
constexpr std::u16string_view kCleanupSwitch = u"--cleanup";

}  // namespace

std::u16string_view GetProcessCommandLine() {
  return ProcessCommandLine();
}

bool SetProcessCommandLine(int argc, const char* const* argv) {
  std::u16string line;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg(argv[i]);
    // A UTF-8 sequence never yields more UTF-16 units than it has bytes (four bytes give two), so
    // the byte count is enough room.
    std::u16string wide(arg.size(), u'\0');
    long units = DecodeUtf8(arg, wide.data(), wide.size());
    // On a decoding failure the line stored so far is left as it was.
    if (units < 0)
      return false;
    wide.resize(static_cast<size_t>(units));
    if (i > 0)
      line.push_back(u' ');
    // An empty program name, or one holding a quotation mark, goes through AppendQuoted instead.
    if (i == 0 && wide.find(u'"') == std::u16string::npos && !wide.empty()) {
      // The program name is read up to the next quotation mark, without
      // backslash rules.
      if (wide.find_first_of(u" \t") != std::u16string::npos)
        line += u"\"" + wide + u"\"";
      else
        line += wide;
    } else {
      AppendQuoted(wide, &line);
    }
  }
  ProcessCommandLine() = std::move(line);
  return true;
}

std::vector<std::u16string> CommandLineToArgv(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  // The program name.
  std::u16string program;
  if (i < line.size() && line[i] == u'"') {
    ++i;
    // A quoted program name runs to the next mark, or to the end when none follows. Text right
    // after the closing mark starts the next argument, so "a"b c gives a, b and c.
    while (i < line.size() && line[i] != u'"')
      program.push_back(line[i++]);
    if (i < line.size())
      ++i;
  } else {
    while (i < line.size() && line[i] != u' ' && line[i] != u'\t')
      program.push_back(line[i++]);
  }
  args.push_back(program);
  // The arguments.
  while (true) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
      ++i;
    if (i >= line.size())
      break;
    std::u16string arg;
    bool quoted = false;
    while (i < line.size()) {
      char16_t c = line[i];
      if (!quoted && (c == u' ' || c == u'\t'))
        break;
      if (c == u'\\') {
        size_t backslashes = 0;
        while (i < line.size() && line[i] == u'\\') {
          ++backslashes;
          ++i;
        }
        if (i < line.size() && line[i] == u'"') {
          arg.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) {
            arg.push_back(u'"');
            ++i;
          }
        } else {
          arg.append(backslashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg.push_back(u'"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(c);
      ++i;
    }
    // An argument of just "" is still kept, as an empty string.
    args.push_back(std::move(arg));
  }
  return args;
}

bool ParseBootstrapConfig(std::u16string_view command_line,
                          BootstrapConfig* config) {
  // Clearing first leaves the defaults in place whenever parsing answers false.
  ClearBootstrapConfig(config);
  // A process always has a command line; an empty one was not readable.
  if (command_line.empty())
    return false;
  // Only the view is stored, so the text must outlive the config.
  config->command_line = command_line;
  config->arguments = CommandLineToArgv(command_line);
  if (config->arguments.empty())
    return false;
  config->argument_count = static_cast<int32_t>(config->arguments.size());
  // Starting at 1 skips the program name. The comparison covers the whole argument, so --cleanup=1
  // does not match.
  for (size_t i = 1; i < config->arguments.size(); ++i) {
    if (base::EqualsCaseInsensitiveASCII(config->arguments[i], kCleanupSwitch))
      config->operation = BootstrapConfig::Operation::kCleanup;
  }
  return true;
}

void ClearBootstrapConfig(BootstrapConfig* config) {
  config->arguments.clear();
  config->argument_count = 0;
  config->command_line = std::u16string_view();
  config->operation = BootstrapConfig::Operation::kInstall;
}

}  // namespace installer
