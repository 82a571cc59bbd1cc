#ifndef FETRA_SRC_FETRA_DOWNLOAD_CONFIG_H_
#define FETRA_SRC_FETRA_DOWNLOAD_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fetra {

// The download worker's process-wide configuration. Filled from each
// start-download message and read by the request composition. Used on the
// main thread only; it has no lock.
class FetraDownloadConfig {
 public:
  static FetraDownloadConfig* GetInstance();

  FetraDownloadConfig(const FetraDownloadConfig&) = delete;
  FetraDownloadConfig& operator=(const FetraDownloadConfig&) = delete;

  // Puts every field back to its initial value (tests only).
  void ResetForTesting();

  bool splitParts = false;
  std::string rootpath;
  std::string threadnum = "4";
  std::string nameFilter;
  int32_t type = 1;
  std::vector<std::string> versions;
  int64_t downloadid = 0;
  bool logopen = false;
  bool useHttps = true;
  std::string bagVersion;

 private:
  FetraDownloadConfig() = default;
};

// Milliseconds since the Unix epoch from the wall clock.
int64_t MakeDownloadId();

// The name of the bag-version file of `type` ("bagversion.data.1").
std::string BagVersionFileName(int32_t type);

// Reads the bag version of the configured type from the current directory
// (types 1 and 4 only; every other type gets an empty one).
void LoadBagVersion();

// Remembers `name` as the bag version of the configured type, in the record
// and in its file. Does nothing for types other than 1 and 4.
void SaveBagVersion(const std::string& name);

// Replaces every occurrence of `from` (not empty) in `text` by `to`; inserted
// text is never searched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Replaces the first occurrence of `from` in `text` by `to`, if any.
void ReplaceFirst(std::string& text,
                  std::string_view from,
                  std::string_view to);

// The fixed endpoints. The host names are settings of the [fetra] section;
// schemes and paths are fixed. The first three are built once per process.
const std::string& ListBaseUrl();  // "https://" listHost "/"
const std::string&
FullVersionUrl();  // ListBaseUrl() "mordane_full_version.json"
const std::string& DownloadBaseUrl();  // "https://" downloadHost "/qv4/"
std::string SetupDataUrl();            // scheme by useHttps, setupDataHost
std::string PatchUrl();  // scheme by useHttps, patchHost "/slorn/"
std::string
MiniVersionUrl();  // "https://" miniVersionHost "/game_notice/minipkg_version"
std::string MiniDownloadUrl();  // "https://" miniDownloadHost "/"

}  // namespace fetra

#endif  // FETRA_SRC_FETRA_DOWNLOAD_CONFIG_H_
