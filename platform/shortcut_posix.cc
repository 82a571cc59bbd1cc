#include "platform/shortcut.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/files/file_util.h"

namespace platform {

namespace {

// A desktop-entry string value (no line breaks, backslashes escaped).
std::string StringValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '\n')
      value += "\\n";
    else if (c == '\r')
      value += "\\r";
    else
      value.push_back(c);
  }
  return value;
}

// The Exec value for a single program path: quoted as an argument (field
// codes kept literal by doubling "%"), then escaped as a string value.
std::string ExecValue(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted.push_back('\\');
    else if (c == '%')
      quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return StringValue(quoted);
}

}  // namespace

bool CreateShortcutFile(const base::FilePath& shortcut_file,
                        const base::FilePath& target) {
  std::string name = shortcut_file.BaseName().RemoveExtension().value();
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=" +
      StringValue(name) +
      "\n"
      "Exec=" +
      ExecValue(target.value()) +
      "\n"
      "Terminal=false\n";
  // Written beside the final name and moved over it, so an existing
  // shortcut is replaced whole.
  base::FilePath temp(shortcut_file.value() + ".tmp" +
                      std::to_string(getpid()));
  if (!base::WriteFile(temp, text)) {
    base::DeleteFile(temp);
    return false;
  }
  // Desktops run only entries that are marked executable.
  chmod(temp.value().c_str(), 0755);
  if (rename(temp.value().c_str(), shortcut_file.value().c_str()) != 0) {
    base::DeleteFile(temp);
    return false;
  }
  return true;
}

}  // namespace platform
