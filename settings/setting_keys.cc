/*
 * Holds the table of every setting, with its kind, section, key and default, which KeyOf indexes
 * directly by the Setting value. A compile-time check ties the order and number of rows to the
 * enum, so no lookup needs a search. AllSettingKeys hands out the table, and SettingsOfKind
 * filters it in enum order.
 */
#include "settings/setting_keys.h"

#include <stddef.h>

#include <iterator>

namespace settings {

namespace {

// The maker's servers as shipped. Every value can be replaced in
// settings.ini.
constexpr SettingKind kHost = SettingKind::kHost;

// Row i must describe Setting i; a row out of place or missing fails the static_assert below at
// compile time. ca_file alone has an empty default.
constexpr SettingKey kKeys[] = {
    {Setting::kCaFile, SettingKind::kFile, "common", "ca_file", ""},
    {Setting::kListHost, kHost, "fetra", "listHost",
     "list.update.veldra3.example"},
    {Setting::kDownloadHost, kHost, "fetra", "downloadHost",
     "download.update.veldra3.example"},
    {Setting::kSetupDataHost, kHost, "fetra", "setupDataHost",
     "setupdata.update.veldra3.example"},
    {Setting::kPatchHost, kHost, "fetra", "patchHost",
     "patch.update.veldra3.example"},
    {Setting::kMiniVersionHost, kHost, "fetra", "miniVersionHost",
     "miniversion.update.veldra3.example"},
    {Setting::kMiniDownloadHost, kHost, "fetra", "miniDownloadHost",
     "minidownload.update.veldra3.example"},
    {Setting::kStatisticsHost, kHost, "reporter", "statisticsHost",
     "stats.veldra3.example"},
    {Setting::kCrashAppKey, SettingKind::kText, "crash", "appkey",
     "5c0e9d71a2b84f36e07d1c9a3b6f2e48"},
    {Setting::kOfficialHost, kHost, "launcher", "officialHost",
     "www.veldra3.example"},
    {Setting::kShopHost, kHost, "launcher", "shopHost", "shop.veldra3.example"},
    {Setting::kForumHost, kHost, "launcher", "forumHost",
     "forum.veldra3.example"},
    {Setting::kCardHost, kHost, "launcher", "cardHost", "card.veldra3.example"},
    {Setting::kHelpHost, kHost, "launcher", "helpHost", "help.veldra3.example"},
    {Setting::kMakerHost, kHost, "launcher", "makerHost",
     "web.veldra3.example"},
    {Setting::kImageHost, kHost, "launcher", "imageHost",
     "image.veldra3.example"},
    {Setting::kEulaHost, kHost, "setup", "eulaHost", "eula.veldra3.example"},
};

// constexpr so that the static_assert can run it: every row's setting must equal its index, and
// kCount must equal the number of rows.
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

// The argument must be a real setting, not kCount, since the value is used as the index.
const SettingKey& KeyOf(Setting setting) {
  return kKeys[static_cast<size_t>(setting)];
}

// The span views the static table, so it stays valid for the whole program.
std::span<const SettingKey> AllSettingKeys() {
  return kKeys;
}

// For example, kFile yields only kCaFile and kText yields only kCrashAppKey; every other row is a
// host.
std::vector<Setting> SettingsOfKind(SettingKind kind) {
  std::vector<Setting> settings;
  for (const SettingKey& key : kKeys) {
    if (key.kind == kind)
      settings.push_back(key.setting);
  }
  return settings;
}

}  // namespace settings
