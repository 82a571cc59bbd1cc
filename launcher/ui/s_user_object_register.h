#ifndef LAUNCHER_UI_S_USER_OBJECT_REGISTER_H_
#define LAUNCHER_UI_S_USER_OBJECT_REGISTER_H_

#include "soui/app.h"

// Announces the launcher's own controls to the toolkit's object factory:
// "mbWebView" (OpenMBWebView, based on "window") and "networkpic"
// (NetWorkPic, based on "img").
class SUserObjectDefaultRegister : public SOUI::ISystemObjectRegister {
 public:
  void RegisterWindows(SOUI::SApplication* app) override;
};

#endif  // LAUNCHER_UI_S_USER_OBJECT_REGISTER_H_
