/*
 * Registers the launcher's two custom control classes with the toolkit application, each created
 * by a factory lambda.
 */
#include "launcher/ui/s_user_object_register.h"

#include <memory>

#include "launcher/ui/network_pic.h"
#include "components/webview/client/open_mb_web_view.h"

void SUserObjectDefaultRegister::RegisterWindows(SOUI::SApplication* app) {
  app->RegisterWindowClass("mbWebView", "window",
                           [] { return std::make_unique<OpenMBWebView>(); });
  app->RegisterWindowClass("networkpic", "img",
                           [] { return std::make_unique<NetWorkPic>(); });
}
