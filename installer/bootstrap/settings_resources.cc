/*
 * Checks and writes a module's settings resources (type "BS"). CheckSettingsResourceNames reads
 * the CA file name from the packed SETTINGS.INI. It drops that name when setup.exe, SETTINGS.INI
 * or any payload resource bears it, then requires every settings resource to be named SETTINGS.INI
 * or the CA file; it writes nothing. ExtractSettingsResources passes a SettingsRecord to
 * WriteSettingsResource, which writes each resource under its lower-cased name and records the
 * path in SettingsFiles. Each callback gets its state as a pointer in the enumeration's integer
 * parameter.
 */
#include "installer/bootstrap/settings_resources.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/strings/string_util.h"
#include "installer/bootstrap/payload_resources.h"
#include "settings/ini_text.h"
#include "settings/setting_keys.h"

namespace installer {

namespace {

constexpr char kSettingsType[] = "BS";
constexpr char16_t kSettingsName[] = u"SETTINGS.INI";
// The payload types, whose resources are written under their names, and
// the program expanded from the setup cabinet.
constexpr const char* kPayloadTypes[] = {"B7", "BL"};
constexpr char16_t kSetupProgramName[] = u"setup.exe";

// What the name check carries through the enumerations.
struct NameCheck {
  platform::ResourceId ca_name;  // empty text: no CA file is packed
  // Starts true, so a module without settings resources passes. Otherwise it holds the verdict on
  // the last name checked, since a false answer stops the enumeration.
  bool ok = true;
};

// Drops the CA name when a payload bears it.
bool CheckPayloadName(platform::ResourceModule,
                      const platform::ResourceId&,
                      const platform::ResourceId& name,
                      intptr_t param) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* check = reinterpret_cast<NameCheck*>(param);
  if (name.Matches(check->ca_name))
    check->ca_name = platform::ResourceId();
  // Answering true lets the enumeration visit every payload name.
  return true;
}

// Stops at a settings resource whose name the packager does not give.
bool CheckSettingsName(platform::ResourceModule,
                       const platform::ResourceId&,
                       const platform::ResourceId& name,
                       intptr_t param) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* check = reinterpret_cast<NameCheck*>(param);
  // Numeric names never pass. A CA name is accepted only while its text is non-empty, that is,
  // when one was read from the ini and was not dropped.
  const bool known =
      !name.is_number() &&
      (name.Matches(kSettingsName) ||
       (!check->ca_name.text().empty() && name.Matches(check->ca_name)));
  check->ok = known;
  return known;
}

struct SettingsRecord {
  const PathText* work_dir;
  SettingsFiles* files;
  // Set at the start of each callback and cleared only after a file is written, so it tells a
  // callback refusal apart from an enumeration that ends for other reasons.
  bool failed = false;
};

// The enumeration callback: writes one settings resource; false (with the
// record marked failed) stops the enumeration.
bool WriteSettingsResource(platform::ResourceModule module,
                           const platform::ResourceId& type,
                           const platform::ResourceId& name,
                           intptr_t param) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* record = reinterpret_cast<SettingsRecord*>(param);
  record->failed = true;
  platform::ResourceHandle resource =
      platform::FindResource(module, name, type);
  std::u16string_view file_name = name.text();
  if (!resource || platform::SizeofResource(module, resource) < 1 ||
      name.is_number() || file_name.empty() || file_name == u"." ||
      file_name == u".." || file_name.find(u'/') != std::u16string_view::npos ||
      record->files->count == SettingsFiles::kMaxFiles) {
    return false;
  }
  PathText path;
  if (!path.Copy(record->work_dir->view()))
    return false;
  // Each unit is lowered by ASCII rules and appended on its own, so SETTINGS.INI is written as
  // settings.ini. A name that does not fit fails at the first unit past the limit.
  for (char16_t unit : file_name) {
    char16_t lower = base::ToLowerASCII(unit);
    if (!path.Append(std::u16string_view(&lower, 1)))
      return false;
  }
  if (!WriteNewFile(path, platform::LoadResource(module, resource),
                    platform::SizeofResource(module, resource))) {
    return false;
  }
  // count rises only after a successful write, so paths[0] to paths[count - 1] always name written
  // files.
  record->files->paths[record->files->count++].Copy(path.view());
  record->failed = false;
  return true;
}

}  // namespace

Result CheckSettingsResourceNames(platform::ResourceModule module) {
  NameCheck check;
  platform::ResourceHandle settings =
      platform::FindResource(module, kSettingsName, kSettingsType);
  if (settings) {
    const std::string text = settings::DecodeIniText(std::string_view(
        static_cast<const char*>(platform::LoadResource(module, settings)),
        platform::SizeofResource(module, settings)));
    const settings::SettingKey& key =
        settings::KeyOf(settings::Setting::kCaFile);
    std::optional<std::string> ca_file =
        settings::FindIniValue(text, key.section, key.key);
    // Only a plain file name beside settings.ini is packed with it.
    if (ca_file && !ca_file->empty() && *ca_file != "." && *ca_file != ".." &&
        ca_file->find('/') == std::string::npos &&
        !platform::ResourceId(*ca_file).is_number()) {
      check.ca_name = platform::ResourceId(*ca_file);
      // A CA name equal to setup.exe or SETTINGS.INI is dropped, so no settings resource can take
      // their place.
      if (check.ca_name.Matches(kSetupProgramName) ||
          check.ca_name.Matches(kSettingsName)) {
        check.ca_name = platform::ResourceId();
      }
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      intptr_t param = reinterpret_cast<intptr_t>(&check);
      // Every archive and cabinet resource is visited. If one bears the CA name, the name is
      // dropped, and a settings resource by that name then fails the check below.
      for (const char* type : kPayloadTypes)
        platform::EnumResourceNames(module, type, &CheckPayloadName, param);
    }
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  intptr_t param = reinterpret_cast<intptr_t>(&check);
  platform::EnumResourceNames(module, kSettingsType, &CheckSettingsName, param);
  return check.ok ? kSuccess : kSettingsResourcesFailed;
}

Result ExtractSettingsResources(platform::ResourceModule module,
                                const PathText& work_dir,
                                SettingsFiles* files) {
  SettingsRecord record{&work_dir, files};
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  intptr_t param = reinterpret_cast<intptr_t>(&record);
  // Failure needs both a stopped enumeration and a callback refusal. With no settings resources
  // the callback never runs, failed stays false and the result is kSuccess.
  if (!platform::EnumResourceNames(module, kSettingsType,
                                   &WriteSettingsResource, param) &&
      record.failed) {
    return kSettingsResourcesFailed;
  }
  return kSuccess;
}

}  // namespace installer
