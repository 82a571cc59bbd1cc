#include "launcher/ui/button_link_table.h"

#include "base/strings/utf_string_conversions.h"
#include "platform/settings.h"

namespace {

std::u16string Url(const char* host_key, const char* path) {
  return base::UTF8ToUTF16("https://" +
                           platform::GetSetting("launcher", host_key) + path);
}

ButtonLinkTable Build() {
  ButtonLinkTable table;
  table.emplace(u"btn_mainpage", Url("officialHost", "/"));
  table.emplace(u"btn_shop", Url("shopHost", "/p/rd884714.htm"));
  table.emplace(u"btn_guide", Url("officialHost", "/"));
  table.emplace(u"btn_gonglue", Url("officialHost", "/fans/skill/"));
  table.emplace(u"btn_forum", Url("forumHost", "/"));
  table.emplace(u"btn_patch",
                Url("officialHost", "/download/patch/index.html"));
  table.emplace(u"btn_money", Url("cardHost", "/"));
  table.emplace(u"btn_wallpaper", Url("officialHost", "/zmb/"));
  table.emplace(u"btn_customservice",
                Url("helpHost", "/user_help.html?paper_id=371"));
  table.emplace(u"btn_feedback", Url("officialHost", "/download/#feedback"));
  return table;
}

// Built during static initialisation, as the process starts.
const ButtonLinkTable g_button_link_table = Build();

}  // namespace

const ButtonLinkTable& GetButtonLinkTable() {
  return g_button_link_table;
}
