// The toolkit's controls with the check box, the edit and the tab control
// ("check", "edit", "tabctrl" with its "page"s): the system-object
// registration of programs whose layouts use them.

#ifndef SOUI_EXTENDED_REGISTER_H_
#define SOUI_EXTENDED_REGISTER_H_

#include "soui/app.h"

namespace SOUI {

class SObjectExtendedRegister : public SObjectDefaultRegister {
 public:
  void RegisterWindows(SApplication* app) override;
};

}  // namespace SOUI

#endif  // SOUI_EXTENDED_REGISTER_H_
