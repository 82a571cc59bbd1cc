#ifndef SETTINGS_SETTINGS_FILE_H_
#define SETTINGS_SETTINGS_FILE_H_

#include <string>

#include "settings/setting_keys.h"

namespace settings {

// The one reader of "settings.ini" beside the running executable, linked by
// every program and library; the file is read once per process (per
// library that links it). The file may be UTF-8 (with or without a
// byte-order mark) or UTF-16 (either byte order) with one; see ini_text.h for
// how values are found. A setting that is missing from the file or empty there
// takes its default from the key table; so does every setting when there is no
// file. When the file exists but cannot be used (see FileError()) every setting
// is empty: a program never falls back to the compiled-in servers unnoticed.
// Safe to call from any thread.
std::string Get(Setting setting);

// The certificate authority bundle for TLS verification ([common] ca_file).
// A relative value is taken relative to the folder of settings.ini. Empty
// means the system's bundle; verification is never switched off.
std::string CaFile();

// Why settings.ini exists but cannot be used ("<path>: not a regular
// file"): it is a symbolic link, a FIFO, a device or a folder, is larger
// than 1 MiB or cannot be read. Empty when the file is usable or absent.
// Every program asks at start and ends with this error, logged and shown.
std::string FileError();

// Makes the following calls read `path` (read once, at the next call)
// instead of settings.ini beside the executable. An empty path goes back to
// the default file.
void SetFileForTesting(const std::string& path);

}  // namespace settings

#endif  // SETTINGS_SETTINGS_FILE_H_
