/*
 * Brings up the UI toolkit for setup and opens the install dialog. CSouiLoader owns the toolkit
 * application, which is built on a render factory with an image decoder. An AtExitManager callback
 * keeps the loader alive until process exit. RunMainUI sets the working directory and loads the
 * optional system resources and the executable's own resources. It then installs the message-box
 * template and creates, initialises, centres and shows the dialog.
 */
#include "installer/setup/ui/soui_init.h"

#include <string.h>

#include <pugixml.hpp>

#include "base/at_exit.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "installer/setup/ui/main_dlg.h"
#include "platform/resource.h"
#include "soui/app.h"
#include "soui/extended_register.h"
#include "soui/host_wnd.h"
#include "soui/message_box_impl.h"
#include "soui/render.h"
#include "soui/res_provider_pe.h"

namespace installer {

namespace {

constexpr char kHostClassName[] = "LAUNCHER_HOST";
constexpr char kImageDecoder[] = "imgdecoder-gdip";

void SetCurrentDirToExeDir() {
  base::FilePath exe_dir;
  // If the executable folder cannot be resolved, the working directory stays unchanged.
  if (base::PathService::Get(base::DIR_EXE, &exe_dir))
    base::SetCurrentDirectory(exe_dir);
}

void DeleteLoader(void* loader) {
  // AtExitManager callback; the loader arrives as an untyped pointer.
  delete static_cast<CSouiLoader*>(loader);
}

// The toolkit's optional system resources.
void LoadSystemResourceModule(SOUI::SApplication* app) {
  platform::ResourceModule module =
      platform::LoadLibrary("soui-sys-resource.dll");
  if (!module)
    return;
  SOUI::SResProviderPE provider(module);
  app->LoadSystemNamedResource(&provider);
  platform::FreeLibrary(module);
}

void LoadAppResources(SOUI::SApplication* app) {
  static const SOUI::SNamedID kNamedIds[] = {{"_name_start", 65535}};
  // The table holds one named id entry, so the count passed is 1.
  app->SetNamedID(kNamedIds, 1);
  // The provider reads from the executable's own module, with uidef:xml_init as its init
  // definition.
  app->AddResProvider(
      std::make_unique<SOUI::SResProviderPE>(platform::GetExecutableModule()),
      "uidef:xml_init");
}

}  // namespace

CSouiLoader::CSouiLoader(const std::string& host_class_name) {
  decoder_name_ = std::make_unique<std::string>(kImageDecoder);
  std::shared_ptr<SOUI::IRenderFactory> render = SOUI::CreateRenderFactory();
  // A missing render or decoder factory is only logged; the application is still built with
  // whatever was obtained.
  if (!render)
    LOG(ERROR) << "load interface [render] failed!";
  std::shared_ptr<SOUI::IImgDecoderFactory> decoder =
      SOUI::CreateImgDecoderFactory(*decoder_name_);
  if (!decoder)
    LOG(ERROR) << "load interface [imgdecoder] failed!";
  if (render)
    render->SetImgDecoderFactory(decoder);
  base::FilePath exe_dir;
  base::PathService::Get(base::DIR_EXE, &exe_dir);
  // The toolkit's own controls, with the check box, edit and tab control
  // that setup's layouts use; setup has no control classes of its own.
  static SOUI::SObjectExtendedRegister system_register;
  // The executable folder is the application's base path; if it was not resolved, the path is
  // empty.
  app_ = std::make_unique<SOUI::SApplication>(render, exe_dir.value(),
                                              host_class_name, system_register);
}

CSouiLoader::~CSouiLoader() {
  // Explicit resets fix the destruction order regardless of member declaration order.
  app_.reset();
  decoder_name_.reset();
}

void RunMainUI() {
  SetCurrentDirToExeDir();

  auto* loader = new CSouiLoader(kHostClassName);
  // The loader outlives RunMainUI and is freed only when the AtExitManager runs its callbacks.
  base::AtExitManager::RegisterCallback(&DeleteLoader, loader);
  SOUI::SApplication* app = loader->GetApp();

  LoadSystemResourceModule(app);
  LoadAppResources(app);

  // Every message box of setup is laid out by its template.
  pugi::xml_document msgbox;
  // If the layout cannot be loaded, no template is set.
  if (app->LoadXmlDocument(&msgbox, "layout:XML_SMSGBOX"))
    SOUI::SetMsgTemplate(msgbox.child("SOUI"));

  // The dialog deletes itself with its window.
  auto* dialog = new CMainDlg();
  // The dialog's parent is whatever window is active at this moment.
  dialog->Create(SOUI::GetActiveWindow());
  app->SetMainWnd(dialog);
  // Sent synchronously after Create, so OnInitDialog runs before the window is centred and shown.
  dialog->SendMessage(SOUI::WM_INITDIALOG, 0, 0);
  dialog->CenterWindow(dialog);
  dialog->ShowWindow(SOUI::SW_SHOWNORMAL);
}

}  // namespace installer
