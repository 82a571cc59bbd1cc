#ifndef SETTINGS_HTTPS_URL_H_
#define SETTINGS_HTTPS_URL_H_

#include <string>
#include <string_view>

#include "settings/setting_keys.h"

namespace settings {

// The one builder of the programs' addresses on the servers the settings
// name: "https://" + the value of the host setting `host` + `path` (which
// starts with "/", or is empty for the server's own address).
std::string HttpsUrl(Setting host, std::string_view path);

}  // namespace settings

#endif  // SETTINGS_HTTPS_URL_H_
