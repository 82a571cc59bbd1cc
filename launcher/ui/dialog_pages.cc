/*
 * Builds dialog page URLs by passing a fixed path and the maker host setting to
 * settings::HttpsUrl.
 */
#include "launcher/ui/dialog_pages.h"

#include "platform/settings.h"
#include "settings/https_url.h"

namespace {

std::string MakerPage(const char* path) {
  return settings::HttpsUrl(platform::Setting::kMakerHost, path);
}

}  // namespace

std::string CodePageAdvicePageUrl() {
  return MakerPage("/h5/qv3/common/client_code_tip/");
}
