#include "settings/https_url.h"

#include <cassert>

#include "settings/settings_file.h"

namespace settings {

std::string HttpsUrl(Setting host, std::string_view path) {
  assert(KeyOf(host).kind == SettingKind::kHost);
  std::string url = "https://" + Get(host);
  url.append(path);
  return url;
}

}  // namespace settings
