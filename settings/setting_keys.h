#ifndef SETTINGS_SETTING_KEYS_H_
#define SETTINGS_SETTING_KEYS_H_

#include <span>
#include <string_view>
#include <vector>

namespace settings {

// Every setting of settings.ini. A new setting is one value here and one row
// of the table in setting_keys.cc (its section, key, kind and default).
enum class Setting {
  kCaFile,
  kListHost,
  kDownloadHost,
  kSetupDataHost,
  kPatchHost,
  kMiniVersionHost,
  kMiniDownloadHost,
  kStatisticsHost,
  kCrashAppKey,
  kOfficialHost,
  kShopHost,
  kForumHost,
  kCardHost,
  kHelpHost,
  kMakerHost,
  kImageHost,
  kEulaHost,
  // Not a setting: the number of them, which the table is checked against.
  kCount,
};

// What a setting's value is.
enum class SettingKind {
  // A server: "name[:port]", reached over https.
  kHost,
  // A file's path; a relative one is taken relative to settings.ini.
  kFile,
  // Any other text.
  kText,
};

struct SettingKey {
  Setting setting;
  SettingKind kind;
  std::string_view section;
  std::string_view key;
  // Used when the file lacks the key or leaves it empty.
  std::string_view default_value;
};

// Where `setting` lives in settings.ini, and its default.
const SettingKey& KeyOf(Setting setting);

// The whole table, in the order of Setting.
std::span<const SettingKey> AllSettingKeys();

// The settings of `kind`, in the order of Setting.
std::vector<Setting> SettingsOfKind(SettingKind kind);

}  // namespace settings

#endif  // SETTINGS_SETTING_KEYS_H_
