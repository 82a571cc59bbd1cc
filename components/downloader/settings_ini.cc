/*
 * Reads the CA file setting from the "settings.ini" next to the running executable. It finds the
 * executable through /proc/self/exe, scans the ini text for key "ca_file" in section "common", and
 * resolves a relative value against that directory. Every failure along the way yields an empty
 * string.
 */
#include "components/downloader/settings_ini.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cv_paxkit {

namespace {

std::string Trim(const std::string& s) {
  const char* kBlanks = " \t\r\n\v\f";
  size_t begin = s.find_first_not_of(kBlanks);
  if (begin == std::string::npos)
    return std::string();
  size_t end = s.find_last_not_of(kBlanks);
  return s.substr(begin, end - begin + 1);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string FindIniValue(const std::string& ini_text,
                         const std::string& section,
                         const std::string& key) {
  std::istringstream in(ini_text);
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    // Trimming first lets indented comments, sections and keys be recognised.
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#')
      continue;
    if (line[0] == '[') {
      // The section name is the text between '[' and the first ']'. A '[' line with no ']' ends
      // the current section without starting one.
      size_t close = line.find(']');
      in_section = close != std::string::npos &&
                   EqualsNoCase(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section)
      continue;
    // The key ends at the first '=', so a value may itself contain '=': "ca_file = a=b" gives
    // "a=b".
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    if (EqualsNoCase(Trim(line.substr(0, eq)), key))
      return Trim(line.substr(eq + 1));
  }
  return std::string();
}

std::string ReadCaFileSetting() {
  std::error_code ec;
  // An error from reading the link, such as /proc being absent, means no setting.
  std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::string();
  std::ifstream file(exe.parent_path() / "settings.ini", std::ios::binary);
  if (!file)
    return std::string();
  std::ostringstream text;
  text << file.rdbuf();
  return ResolveCaFile(exe.parent_path().string(),
                       FindIniValue(text.str(), "common", "ca_file"));
}

std::string ResolveCaFile(const std::string& settings_dir,
                          const std::string& value) {
  // An empty value stays empty, and an absolute path is used as given. With directory "/opt/app",
  // "certs/ca.pem" becomes "/opt/app/certs/ca.pem".
  if (value.empty() || value.front() == '/')
    return value;
  return (std::filesystem::path(settings_dir) / value).string();
}

}  // namespace cv_paxkit
