// The web addresses of the main window's link buttons, by button name
// (exact, case-sensitive), ordered by name. Built before main from the
// settings' hosts (https, fixed paths) and never changed.

#ifndef LAUNCHER_UI_BUTTON_LINK_TABLE_H_
#define LAUNCHER_UI_BUTTON_LINK_TABLE_H_

#include <map>
#include <string>

using ButtonLinkTable = std::map<std::u16string, std::u16string>;

const ButtonLinkTable& GetButtonLinkTable();

#endif  // LAUNCHER_UI_BUTTON_LINK_TABLE_H_
