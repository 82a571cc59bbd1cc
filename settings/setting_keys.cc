#include "settings/setting_keys.h"

#include <stddef.h>

#include <iterator>

namespace settings {

namespace {

// The maker's servers as shipped. Every value can be replaced in
// settings.ini.
constexpr SettingKey kKeys[] = {
    {Setting::kCaFile, "common", "ca_file", ""},
    {Setting::kListHost, "fetra", "listHost", "list.update.veldra3.example"},
    {Setting::kDownloadHost, "fetra", "downloadHost",
     "download.update.veldra3.example"},
    {Setting::kSetupDataHost, "fetra", "setupDataHost",
     "setupdata.update.veldra3.example"},
    {Setting::kPatchHost, "fetra", "patchHost", "patch.update.veldra3.example"},
    {Setting::kMiniVersionHost, "fetra", "miniVersionHost",
     "miniversion.update.veldra3.example"},
    {Setting::kMiniDownloadHost, "fetra", "miniDownloadHost",
     "minidownload.update.veldra3.example"},
    {Setting::kStatisticsHost, "reporter", "statisticsHost",
     "stats.veldra3.example"},
    {Setting::kCrashAppKey, "crash", "appkey",
     "5c0e9d71a2b84f36e07d1c9a3b6f2e48"},
    {Setting::kOfficialHost, "launcher", "officialHost", "www.veldra3.example"},
    {Setting::kShopHost, "launcher", "shopHost", "shop.veldra3.example"},
    {Setting::kForumHost, "launcher", "forumHost", "forum.veldra3.example"},
    {Setting::kCardHost, "launcher", "cardHost", "card.veldra3.example"},
    {Setting::kHelpHost, "launcher", "helpHost", "help.veldra3.example"},
    {Setting::kMakerHost, "launcher", "makerHost", "web.veldra3.example"},
    {Setting::kImageHost, "launcher", "imageHost", "image.veldra3.example"},
    {Setting::kEulaHost, "setup", "eulaHost", "eula.veldra3.example"},
};

constexpr bool RowsFollowTheEnum() {
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    if (static_cast<size_t>(kKeys[i].setting) != i)
      return false;
  }
  return static_cast<size_t>(Setting::kCount) == std::size(kKeys);
}
static_assert(RowsFollowTheEnum(),
              "one row per Setting, in the order of the enum");

}  // namespace

const SettingKey& KeyOf(Setting setting) {
  return kKeys[static_cast<size_t>(setting)];
}

std::span<const SettingKey> AllSettingKeys() {
  return kKeys;
}

}  // namespace settings
