/*
 * Adds the check box, edit, tab control and tab page classes to the default window classes. Each
 * goes under its layout tag with "window" as its named base, so layout XML can build them.
 */
#include "soui/extended_register.h"

#include <memory>

#include "soui/check_box.h"
#include "soui/edit.h"
#include "soui/tab_ctrl.h"

namespace SOUI {

void SObjectExtendedRegister::RegisterWindows(SApplication* app) {
  // The default classes are registered first; the four below add to that set.
  SObjectDefaultRegister::RegisterWindows(app);
  app->RegisterWindowClass("check", "window",
                           [] { return std::make_unique<SCheckBox>(); });
  app->RegisterWindowClass("edit", "window",
                           [] { return std::make_unique<SEdit>(); });
  app->RegisterWindowClass("tabctrl", "window",
                           [] { return std::make_unique<STabCtrl>(); });
  app->RegisterWindowClass("page", "window",
                           [] { return std::make_unique<STabPage>(); });
}

}  // namespace SOUI
