/*
 * Registers each built-in control class with the application under its class name, a parent class
 * name and a factory; "hbox" and "vbox" are plain SWindows with their layout attribute preset. It
 * also routes the process's message boxes through the toolkit's own modal dialog.
 */
#include <memory>
#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "soui/app.h"
#include "soui/controls.h"
#include "soui/message_box.h"
#include "soui/window.h"

namespace SOUI {

namespace {

// Adapts the platform's message-box handler signature: the opaque owner becomes an HWND, and the
// views are copied into owned strings for SMessageBox.
int ToolkitMessageBox(void* owner,
                      std::u16string_view text,
                      std::u16string_view caption,
                      unsigned type) {
  return SMessageBox(static_cast<HWND>(owner), std::u16string(text),
                     std::u16string(caption), type);
}

}  // namespace

void SObjectDefaultRegister::RegisterWindows(SApplication* app) {
  app->RegisterWindowClass("window", "",
                           [] { return std::make_unique<SWindow>(); });
  app->RegisterWindowClass("text", "window",
                           [] { return std::make_unique<SStatic>(); });
  app->RegisterWindowClass("img", "window",
                           [] { return std::make_unique<SImageWnd>(); });
  app->RegisterWindowClass("imgbtn", "img",
                           [] { return std::make_unique<SImageButton>(); });
  app->RegisterWindowClass("button", "window",
                           [] { return std::make_unique<SButton>(); });
  app->RegisterWindowClass("progress", "window",
                           [] { return std::make_unique<SProgress>(); });
  app->RegisterWindowClass("panel", "window",
                           [] { return std::make_unique<SPanel>(); });
  app->RegisterWindowClass("caption", "window",
                           [] { return std::make_unique<SCaption>(); });
  app->RegisterWindowClass("hbox", "window", [] {
    auto box = std::make_unique<SWindow>();
    // The layout is applied as during loading, as markup attributes would be.
    box->SetAttribute("layout", "hbox", true);
    return box;
  });
  app->RegisterWindowClass("vbox", "window", [] {
    auto box = std::make_unique<SWindow>();
    box->SetAttribute("layout", "vbox", true);
    return box;
  });
  // Message boxes of the process become the toolkit's modal dialog (until
  // the application goes).
  platform::SetMessageBoxHandler(&ToolkitMessageBox);
}

}  // namespace SOUI
