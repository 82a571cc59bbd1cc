#ifndef FETRA_SRC_VERSION_LISTS_H_
#define FETRA_SRC_VERSION_LISTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fetra {

// One byte range of a file: bytes [start, start + length).
struct DownFilePart {
  std::string id;
  int64_t start = 0;
  int64_t length = 0;
  std::string md5;
};

// One file to download, as a list names it.
struct DownFile {
  std::string name;
  int64_t size = 0;
  std::string md5;
  std::vector<DownFilePart> parts;
};

// The line of the mini-package list that names the current package.
struct MiniPackageLine {
  std::string version;
  std::string file_name;
  std::string size;  // As the list writes it.
  std::string md5;
};

// Reads the server list (XML). Returns the name of the current file list and
// sets `cdn_url` to the CDN base once it is read; the empty name on failure,
// logged with `context`.
std::string ReadServerList(const std::string& text,
                           const std::string& context,
                           std::string* cdn_url);

// Reads an inflated file list (XML). On a failure the files before the
// failing element are returned and the failure is logged with `context`.
std::vector<DownFile> ReadXmlFileList(const std::string& text,
                                      const std::string& context);

// Reads a JSON file list: {"name": ["md5", size], ...}.
std::vector<DownFile> ReadJsonFileList(const std::string& text);

// Reads the mini-package list; the last qualifying line wins.
std::optional<MiniPackageLine> ReadMiniPackageList(const std::string& text);

// The version a list name stands for ("/7z-installer-2.0.118.slorn.list"
// gives "2.0.118").
std::string CleanListName(const std::string& name);

// Reads the current full version from the full-version document on the list
// server; empty when it cannot be had.
std::string FetchFullVersion();

// Reads a whole decimal 64-bit integer; anything else reads as 0.
int64_t ReadInt64OrZero(const char* text);

}  // namespace fetra

#endif  // FETRA_SRC_VERSION_LISTS_H_
