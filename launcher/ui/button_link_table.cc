/*
 * Maps each link button's name to an https address that settings::HttpsUrl builds from a host
 * setting and a fixed path, once, into a static table that GetButtonLinkTable returns by
 * reference.
 */
#include "launcher/ui/button_link_table.h"

#include "base/strings/utf_string_conversions.h"
#include "platform/settings.h"
#include "settings/https_url.h"

namespace {

using platform::Setting;

std::u16string Url(Setting host, const char* path) {
  return base::UTF8ToUTF16(settings::HttpsUrl(host, path));
}

ButtonLinkTable Build() {
  // emplace keeps the first entry for a name, so a repeated button name would leave its earlier
  // address.
  ButtonLinkTable table;
  table.emplace(u"btn_mainpage", Url(Setting::kOfficialHost, "/"));
  table.emplace(u"btn_shop", Url(Setting::kShopHost, "/p/rd884714.htm"));
  table.emplace(u"btn_guide", Url(Setting::kOfficialHost, "/"));
  table.emplace(u"btn_gonglue", Url(Setting::kOfficialHost, "/fans/skill/"));
  table.emplace(u"btn_forum", Url(Setting::kForumHost, "/"));
  table.emplace(u"btn_patch",
                Url(Setting::kOfficialHost, "/download/patch/index.html"));
  table.emplace(u"btn_money", Url(Setting::kCardHost, "/"));
  table.emplace(u"btn_wallpaper", Url(Setting::kOfficialHost, "/zmb/"));
  table.emplace(u"btn_customservice",
                Url(Setting::kHelpHost, "/user_help.html?paper_id=371"));
  table.emplace(u"btn_feedback",
                Url(Setting::kOfficialHost, "/download/#feedback"));
  return table;
}

// Built during static initialisation, as the process starts.
const ButtonLinkTable g_button_link_table = Build();

}  // namespace

// The reference stays valid for the whole process; the table is const, so callers only read it.
const ButtonLinkTable& GetButtonLinkTable() {
  return g_button_link_table;
}
