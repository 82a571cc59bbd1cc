/*
 * Builds the toolkit application and the launcher's main window before the UI loop runs. RunMainUI
 * sets the working directory, creates the loader, checks for a display, loads resources and site
 * strings, then creates and shows the main window. Web views stay deferred until the window's
 * frame clock reports a drawn frame. Quit signals come through glib sources and end the loop by
 * destroying the main window.
 */
#include "launcher/ui/soui_init.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "base/at_exit.h"
#include "base/bind.h"
#include "base/files/file_util.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/thread_task_runner_handle.h"
#include "components/webview/client/open_mb_web_view.h"
#include "launcher/install_paths.h"
#include "launcher/ui/main_dlg.h"
#include "launcher/ui/s_user_object_register.h"
#include "platform/resource.h"
#include "platform/settings.h"
#include "settings/https_url.h"
#include "soui/controls.h"
#include "soui/host_wnd.h"
#include "soui/modal_loop.h"
#include "soui/render.h"
#include "soui/res_provider_pe.h"

using namespace SOUI;

namespace {

// The named-id table: one entry, sorted.
const SNamedID kNamedIds[] = {{"_name_start", 65535}};

// The log lines of the loader go to standard error in the debugger-output
// form: text, function, source position.
void LogLoaderFailure(const std::string& text, int line) {
  // The function name is a fixed text, the file is this one and the line is the caller's.
  fprintf(stderr, "%s %s %s:%d\n", text.c_str(), "CSouiLoader::CSouiLoader",
          __FILE__, line);
}

// The settings-dependent addresses of the layouts, as strings of the
// string table.
void AddSiteStrings(SApplication* app) {
  const std::string official =
      settings::HttpsUrl(platform::Setting::kOfficialHost, "");
  const std::string maker =
      settings::HttpsUrl(platform::Setting::kMakerHost, "");
  const std::string image =
      settings::HttpsUrl(platform::Setting::kImageHost, "");
  app->SetString("url_notice", official + "/client/2020/v1.html");
  app->SetString("url_notice_hd", official + "/client/2020/hd/v1.html");
  app->SetString("url_main_bkg", image + "/qv_launcher_main_bkg_new.png");
  app->SetString("url_famous", maker + "/h5/qv3/mb/hof/qv3/index");
  app->SetString("url_notice_board",
                 maker + "/h5/qv3/common/notice/?project=qv3&hide_remind=1");
}

// A request to end (SIGTERM, SIGINT) destroys the main window, which ends
// the loop; without one the loop ends at once.
gboolean OnQuitSignal(gpointer) {
  // A signal can arrive before the loader exists, so a null application is handled.
  SApplication* app = SApplication::getSingletonPtr();
  HWND main = app ? app->GetMainWnd() : nullptr;
  if (main && main->IsWindow())
    main->DestroyWindow();
  else
    PostQuitMessage();
  // Keeping the source means a later signal is still served.
  return G_SOURCE_CONTINUE;
}

// After each frame of the main window until it has drawn: once it has, the
// web views held back until then bind the web engine and load their pages.
void OnMainWindowPainted(GdkFrameClock* clock, gpointer main_window) {
  // The handler runs after every paint, and frames before the first real draw are skipped.
  if (!static_cast<CMainDlg*>(main_window)->has_drawn())
    return;
  // Disconnecting makes the resume happen only once.
  g_signal_handlers_disconnect_by_func(
      clock, reinterpret_cast<gpointer>(&OnMainWindowPainted), main_window);
  // The resume is posted, so it runs from the task loop rather than inside the frame clock's
  // signal.
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&OpenMBWebView::ResumeViewCreation));
}

}  // namespace

CSouiLoader::CSouiLoader(const std::string& module_dir,
                         const std::string& host_class_name) {
  // The decoder name is held for the loader's whole life.
  decoder_selector_ = std::make_unique<std::string>("imgdecoder-gdip");
  std::shared_ptr<IRenderFactory> render = CreateRenderFactory();
  if (!render)
    LogLoaderFailure("load interface [render] failed!", __LINE__);
  std::shared_ptr<IImgDecoderFactory> decoder =
      CreateImgDecoderFactory(*decoder_selector_);
  if (!decoder)
    LogLoaderFailure("load interface [imgdecoder] failed!", __LINE__);
  // Failures are only logged, and without a render factory no decoder is attached.
  if (render)
    render->SetImgDecoderFactory(decoder);
  SObjectDefaultRegister system_register;
  app_ = std::make_unique<SApplication>(render, module_dir, host_class_name,
                                        system_register);
  SUserObjectDefaultRegister user_register;
  // User classes are registered only after the application exists.
  user_register.RegisterWindows(app_.get());
}

CSouiLoader::~CSouiLoader() {
  // The application is released before the decoder name it was built with.
  app_.reset();
  decoder_selector_.reset();
}

void SetCurrentDirToExeDir(const std::string* dir) {
  if (dir) {
    base::SetCurrentDirectory(base::FilePath(*dir));
    return;
  }
  const base::FilePath exe = GetLauncherExePath();
  // Without an executable path the working directory stays as it is.
  if (exe.empty())
    return;
  base::SetCurrentDirectory(exe.DirName());
}

void LoadSystemResourceModule(SApplication* app) {
  platform::ResourceModule module =
      platform::LoadLibrary("soui-sys-resource.dll");
  // A missing module is not an error, and the system resources are simply skipped.
  if (!module)
    return;
  SResProviderPE provider(module);
  app->LoadSystemNamedResource(&provider);
  // The module is freed only after the provider has been read.
  platform::FreeLibrary(module);
}

void LoadAppResources(SApplication* app) {
  auto provider =
      std::make_unique<SResProviderPE>(platform::GetExecutableModule());
  // The count 1 matches the one-entry table.
  app->SetNamedID(kNamedIds, 1);
  AddSiteStrings(app);
  // The site strings are set before the provider carrying "uidef:xml_init" is added.
  app->AddResProvider(std::move(provider), "uidef:xml_init");
}

void ListenForQuitSignals() {
  g_unix_signal_add(SIGTERM, OnQuitSignal, nullptr);
  g_unix_signal_add(SIGINT, OnQuitSignal, nullptr);
}

void RunMainUI() {
  SetCurrentDirToExeDir();
  const std::string module_dir = GetLauncherDir().value();
  // The loader lives until the exit manager runs, after the UI loop.
  auto* loader = new CSouiLoader(module_dir, "LAUNCHER_HOST");
  base::AtExitManager::RegisterTask([loader] { delete loader; });
  SApplication* app = loader->GetApp();
  if (!app->HasDisplay()) {
    LOG(ERROR) << "no display: the main window cannot be shown";
    // Posting quit lets the loop end as soon as it starts.
    PostQuitMessage();
    return;
  }
  LoadSystemResourceModule(app);
  LoadAppResources(app);

  // The web engine is not needed for the main window's first frame.
  OpenMBWebView::DeferViewCreation();
  auto* main_dlg = new CMainDlg();
  if (!main_dlg->Create(GetActiveWindow(), 0, 0, 0, 0)) {
    LOG(ERROR) << "the main window cannot be created";
    // The dialog was never handed to the application, so it is deleted here.
    delete main_dlg;
    PostQuitMessage();
    return;
  }
  app->SetMainWnd(main_dlg);
  main_dlg->SendMessage(WM_INITDIALOG, 0, 0);
  main_dlg->CenterWindow(main_dlg);
  main_dlg->ShowWindow(SW_SHOWNORMAL);
  if (GdkFrameClock* clock =
          gtk_widget_get_frame_clock(main_dlg->GetWidget())) {
    g_signal_connect(clock, "after-paint", G_CALLBACK(&OnMainWindowPainted),
                     main_dlg);
  } else {
    // Without a frame clock, no paint signal would ever arrive, so web views resume at once.
    OpenMBWebView::ResumeViewCreation();
  }
  // The notice is opened last, over the shown main window.
  main_dlg->SendMessage(UM_OPEN_NOTICE, 0, 0);
}
