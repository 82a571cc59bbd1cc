/*
 * Holds the download worker's settings in one process-wide record that is never deleted. It also
 * derives values that depend on those settings: a bag-version file in the current directory for
 * types 1 and 4, a download id from the wall clock, and the endpoint URLs. LoadBagVersion and
 * SaveBagVersion read the record's type, so the type must be set before either of them runs. The
 * list, full-version and download URLs are built on their first call and then kept, while the
 * setup-data and patch URLs read useHttps on every call.
 */
#include "fetra/src/fetra_download_config.h"

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/strings/stringprintf.h"
#include "base/time/time.h"
#include "platform/settings.h"
#include "settings/https_url.h"

namespace fetra {

namespace {

// The path is resolved against the current directory at each call, so changing directory between a
// load and a save moves the file.
base::FilePath BagVersionPath(int32_t type) {
  base::FilePath current;
  base::GetCurrentDirectory(&current);
  return current.Append(BagVersionFileName(type));
}

bool HasBagVersion(int32_t type) {
  return type == 4 || type == 1;
}

std::string Host(platform::Setting host) {
  return platform::GetSetting(host);
}

std::string SchemeByConfig() {
  return FetraDownloadConfig::GetInstance()->useHttps ? "https://" : "http://";
}

}  // namespace

// static
FetraDownloadConfig* FetraDownloadConfig::GetInstance() {
  static FetraDownloadConfig* instance = new FetraDownloadConfig();
  return instance;
}

// These values must match the header's field initializers, so that a reset record equals a fresh
// one.
void FetraDownloadConfig::ResetForTesting() {
  splitParts = false;
  rootpath.clear();
  threadnum = "4";
  nameFilter.clear();
  type = 1;
  versions.clear();
  downloadid = 0;
  logopen = false;
  useHttps = true;
  bagVersion.clear();
}

int64_t MakeDownloadId() {
  return base::Time::Now().ToJavaTime();
}

std::string BagVersionFileName(int32_t type) {
  return base::StringPrintf("bagversion.data.%d", type);
}

void LoadBagVersion() {
  FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
  // Cleared first, so a type without a bag version, or a missing file, leaves the value empty
  // rather than stale.
  config->bagVersion.clear();
  if (!HasBagVersion(config->type))
    return;
  base::FilePath path = BagVersionPath(config->type);
  if (!base::PathExists(path))
    return;
  std::string content;
  base::ReadFileToString(path, &content);  // A short read keeps what came.
  config->bagVersion = content;
}

void SaveBagVersion(const std::string& name) {
  FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
  if (!HasBagVersion(config->type))
    return;
  config->bagVersion = name;
  // A failed write leaves the record with the new value for this run.
  base::WriteFile(BagVersionPath(config->type), std::string_view(name));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty())
    return;
  size_t pos = 0;
  // The search resumes after the inserted text, so a `to` that contains `from` is not matched
  // again: "aXbXc" with X→XX gives "aXXbXXc". The empty-pattern guard above stops a search that
  // would match at every position.
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

void ReplaceFirst(std::string& text,
                  std::string_view from,
                  std::string_view to) {
  size_t pos = text.find(from);
  if (pos != std::string::npos)
    text.replace(pos, from.size(), to);
}

const std::string& ListBaseUrl() {
  static const std::string* url =
      new std::string(settings::HttpsUrl(platform::Setting::kListHost, "/"));
  return *url;
}

const std::string& FullVersionUrl() {
  static const std::string* url =
      new std::string(ListBaseUrl() + "mordane_full_version.json");
  return *url;
}

const std::string& DownloadBaseUrl() {
  static const std::string* url = new std::string(
      settings::HttpsUrl(platform::Setting::kDownloadHost, "/qv4/"));
  return *url;
}

std::string SetupDataUrl() {
  return SchemeByConfig() + Host(platform::Setting::kSetupDataHost);
}

std::string PatchUrl() {
  return SchemeByConfig() + Host(platform::Setting::kPatchHost) + "/slorn/";
}

std::string MiniVersionUrl() {
  return settings::HttpsUrl(platform::Setting::kMiniVersionHost,
                            "/game_notice/minipkg_version");
}

std::string MiniDownloadUrl() {
  return settings::HttpsUrl(platform::Setting::kMiniDownloadHost, "/");
}

}  // namespace fetra
