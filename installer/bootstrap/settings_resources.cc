#include "installer/bootstrap/settings_resources.h"

#include "base/strings/string_util.h"
#include "installer/bootstrap/payload_resources.h"

namespace installer {

namespace {

constexpr char kSettingsType[] = "BS";

struct SettingsRecord {
  const PathText* work_dir;
  SettingsFiles* files;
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
  for (char16_t unit : file_name) {
    char16_t lower = base::ToLowerASCII(unit);
    if (!path.Append(std::u16string_view(&lower, 1)))
      return false;
  }
  if (!WriteNewFile(path, platform::LoadResource(module, resource),
                    platform::SizeofResource(module, resource))) {
    return false;
  }
  record->files->paths[record->files->count++].Copy(path.view());
  record->failed = false;
  return true;
}

}  // namespace

Result ExtractSettingsResources(platform::ResourceModule module,
                                const PathText& work_dir,
                                SettingsFiles* files) {
  SettingsRecord record{&work_dir, files};
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  intptr_t param = reinterpret_cast<intptr_t>(&record);
  if (!platform::EnumResourceNames(module, kSettingsType,
                                   &WriteSettingsResource, param) &&
      record.failed) {
    return kSettingsResourcesFailed;
  }
  return kSuccess;
}

}  // namespace installer
