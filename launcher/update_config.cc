/*
 * Reads the installed version and the update addresses from the game root's ini files, and works
 * out which versions in a remote update list are newer. Each of the two process-wide caches is
 * created on first use and has its own lock. GetPendingPatchVersions reads the installed version
 * while it holds its own lock. A refresh rereads the ini file and fetches the list again; any
 * other call returns what is cached.
 */
#include "launcher/update_config.h"

#include <stdio.h>

#include <algorithm>

#include "base/files/file_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/lock.h"
#include "base/time/time.h"
#include "launcher/install_paths.h"
#include "launcher/url_fetch.h"
#include "platform/fetch_limits.h"
#include "platform/ini_reader.h"

namespace {

constexpr char16_t kSettingSection[] = u"Setting";
constexpr uint32_t kVersionBufferSize = 32;
constexpr uint32_t kUrlBufferSize = 256;

struct InstalledVersionCache {
  base::Lock lock;
  base::Version version;
};

struct PendingListCache {
  base::Lock lock;
  std::vector<std::string> versions;
  // The list was fetched (or every address failed) for the installed
  // version: until a refresh the result stands, empty or not, so that no
  // call asks the list hosts again.
  bool fetched = false;
};

InstalledVersionCache& InstalledCache() {
  // Created on first use and never deleted, so no destructor runs for the lock or the version at
  // exit.
  static InstalledVersionCache* cache = new InstalledVersionCache;
  return *cache;
}

PendingListCache& PendingCache() {
  static PendingListCache* cache = new PendingListCache;
  return *cache;
}

// The first non-empty body of the addresses, tried in order within the
// update list's time budget; empty when none gave one.
std::string FetchFirstUpdateList(const std::vector<std::u16string>& urls) {
  // One deadline covers the whole address list. Each address gets at most the per-address limit,
  // and never more than what remains of the budget.
  const base::TimeTicks deadline =
      base::TimeTicks::Now() +
      base::TimeDelta::FromMilliseconds(platform::kUpdateListTimeBudgetMs);
  for (const std::u16string& url : urls) {
    const long left_ms =
        static_cast<long>((deadline - base::TimeTicks::Now()).InMilliseconds());
    // The remaining addresses are still walked, so each one gets its own line on standard error
    // even though none is fetched.
    if (left_ms <= 0) {
      fprintf(stderr, "update list %s not fetched: no time left\n",
              base::UTF16ToUTF8(url).c_str());
      continue;
    }
    platform::FetchLimits limits;
    limits.connect_timeout_seconds = platform::kUpdateListConnectTimeoutSeconds;
    // If the per-address limit were 3000 ms and 2500 ms remained, this address would get 2500 ms.
    limits.time_limit_ms =
        std::min(platform::kUpdateListAddressTimeLimitMs, left_ms);
    std::string body = FetchUrlText(base::UTF16ToUTF8(url), limits);
    // An empty body counts as a failure, so an address that answers with nothing moves the loop on
    // to the next one.
    if (!body.empty())
      return body;
  }
  return std::string();
}

}  // namespace

base::Version GetInstalledVersion(bool refresh) {
  InstalledVersionCache& cache = InstalledCache();
  base::AutoLock guard(cache.lock);
  // An invalid cached version is read again even without refresh, so a bad or missing value is
  // retried on every call.
  if (!refresh && cache.version.IsValid())
    return cache.version;
  base::FilePath ini = GetGameRootDir().Append("update.ini");
  // Returns the cache unchanged, which after a reset is an invalid version.
  if (!base::PathExists(ini))
    return cache.version;
  std::u16string value = platform::GetPrivateProfileString(
      kSettingSection, u"Version", u"", kVersionBufferSize, ini);
  if (value.empty())
    return cache.version;
  // Stored even when the text is not a valid version; a later call without refresh then reads the
  // file again.
  cache.version = base::Version(base::UTF16ToUTF8(value));
  return cache.version;
}

std::vector<std::u16string> GetUpdateUrls() {
  std::vector<std::u16string> urls;
  base::FilePath root = GetGameRootDir();
  base::FilePath ini = root.Append("update_pre.ini");
  // Only the existence of update_pre.ini decides which file is used. An update_pre.ini with no
  // addresses still hides the ones in update.ini.
  if (!base::PathExists(ini)) {
    ini = root.Append("update.ini");
    if (!base::PathExists(ini))
      return urls;
  }
  // Results follow the key number, not the order in the file: UpdateURL first, then UpdateURL2 to
  // UpdateURL5.
  for (int i = 1; i <= 5; ++i) {
    std::u16string key = u"UpdateURL";
    if (i > 1)
      key += base::NumberToString16(i);
    std::u16string value = platform::GetPrivateProfileString(
        kSettingSection, key, u"", kUrlBufferSize, ini);
    if (!value.empty())
      urls.push_back(value);
  }
  return urls;
}

std::vector<std::string> ParseUpdateList(std::string_view body) {
  size_t nul = body.find('\0');
  if (nul != std::string_view::npos)
    body = body.substr(0, nul);
  std::vector<std::string> versions;
  for (const std::string& line : base::SplitString(
           body, "\r\n", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    std::vector<std::string> tokens = base::SplitString(
        line, " ", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY);
    // A line with one token or with three tokens is skipped whole, never shortened.
    if (tokens.size() != 2)
      continue;
    if (tokens[0].find('#') != std::string::npos)
      continue;
    versions.push_back(tokens[0]);
  }
  return versions;
}

bool IsNewerListVersion(const base::Version& installed,
                        const std::string& token) {
  if (!installed.IsValid())
    return false;
  if (base::EndsWith(token, ".*", base::CompareCase::SENSITIVE)) {
    if (!base::Version::IsValidWildcardString(token))
      return false;
    return installed.CompareToWildcardString(token) < 0;
  }
  base::Version version(token);
  return version.IsValid() && installed < version;
}

std::vector<std::string> GetPendingPatchVersions(bool refresh) {
  PendingListCache& cache = PendingCache();
  base::AutoLock guard(cache.lock);
  if (!refresh && (cache.fetched || !cache.versions.empty()))
    return cache.versions;
  // Cleared first, so an early return below gives an empty result. Because fetched stays false,
  // the next call without refresh tries again.
  cache.versions.clear();
  cache.fetched = false;
  std::vector<std::u16string> urls = GetUpdateUrls();
  // Passes refresh on, so a refreshing call also rereads the installed version, taking its lock
  // while this one is held.
  base::Version installed = GetInstalledVersion(refresh);
  if (!installed.IsValid())
    return cache.versions;
  // Set before fetching, so a fetch where every address fails is also cached as an empty result.
  cache.fetched = true;
  std::string body = FetchFirstUpdateList(urls);
  if (body.empty())
    return cache.versions;
  for (const std::string& token : ParseUpdateList(body)) {
    // With installed 1.0.0 and list tokens 1.0.1, 0.9.9 and 1.2.*, only 1.0.1 and 1.2.* are kept,
    // in list order.
    if (IsNewerListVersion(installed, token))
      cache.versions.push_back(token);
  }
  return cache.versions;
}

void RefreshUpdateCaches() {
  GetInstalledVersion(true);
  GetPendingPatchVersions(true);
}

void ResetUpdateCachesForTesting() {
  {
    PendingListCache& cache = PendingCache();
    base::AutoLock guard(cache.lock);
    cache.versions.clear();
    cache.fetched = false;
  }
  InstalledVersionCache& cache = InstalledCache();
  base::AutoLock guard(cache.lock);
  cache.version = base::Version();
}
