#include "settings/setting_keys.h"

#include <stddef.h>

#include <iterator>

namespace settings {

namespace {

// The maker's servers as shipped. Every value can be replaced in
// settings.ini.
constexpr SettingKind kHost = SettingKind::kHost;

constexpr SettingKey kKeys[] = {
    {Setting::kCaFile, "common", "ca_file", SettingKind::kFile, ""},
    {Setting::kListHost, "fetra", "listHost", kHost,
     "list.update.veldra3.example"},
    {Setting::kDownloadHost, "fetra", "downloadHost", kHost,
     "download.update.veldra3.example"},
    {Setting::kSetupDataHost, "fetra", "setupDataHost", kHost,
     "setupdata.update.veldra3.example"},
    {Setting::kPatchHost, "fetra", "patchHost", kHost,
     "patch.update.veldra3.example"},
    {Setting::kMiniVersionHost, "fetra", "miniVersionHost", kHost,
     "miniversion.update.veldra3.example"},
    {Setting::kMiniDownloadHost, "fetra", "miniDownloadHost", kHost,
     "minidownload.update.veldra3.example"},
    {Setting::kStatisticsHost, "reporter", "statisticsHost", kHost,
     "stats.veldra3.example"},
    {Setting::kCrashAppKey, "crash", "appkey", SettingKind::kText,
     "5c0e9d71a2b84f36e07d1c9a3b6f2e48"},
    {Setting::kOfficialHost, "launcher", "officialHost", kHost,
     "www.veldra3.example"},
    {Setting::kShopHost, "launcher", "shopHost", kHost, "shop.veldra3.example"},
    {Setting::kForumHost, "launcher", "forumHost", kHost,
     "forum.veldra3.example"},
    {Setting::kCardHost, "launcher", "cardHost", kHost, "card.veldra3.example"},
    {Setting::kHelpHost, "launcher", "helpHost", kHost, "help.veldra3.example"},
    {Setting::kMakerHost, "launcher", "makerHost", kHost,
     "web.veldra3.example"},
    {Setting::kImageHost, "launcher", "imageHost", kHost,
     "image.veldra3.example"},
    {Setting::kEulaHost, "setup", "eulaHost", kHost, "eula.veldra3.example"},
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

std::vector<Setting> SettingsOfKind(SettingKind kind) {
  std::vector<Setting> settings;
  for (const SettingKey& key : kKeys) {
    if (key.kind == kind)
      settings.push_back(key.setting);
  }
  return settings;
}

}  // namespace settings
