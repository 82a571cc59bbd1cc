// SApplication: the toolkit's application object. It owns the resource
// providers (searched newest first), the UI definition with the string,
// colour and skin tables, the style classes and the default class per
// control kind, the named-id table, the object factory of control classes,
// the render factory and the application's main window.
//
// One per process, created on the UI thread. Its windows are GTK windows
// on a display, or offscreen windows (native_window.h) that need none.

#ifndef SOUI_APP_H_
#define SOUI_APP_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/threading/thread_checker.h"
#include "soui/image_prefetch.h"
#include "soui/native_window.h"
#include "soui/render.h"
#include "soui/res_provider.h"
#include "soui/skin.h"
#include "soui/swnd_container.h"
#include "soui/swnd_types.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace SOUI {

class SWindow;
class SApplication;

// An entry of the named-id table.
struct SNamedID {
  const char* name;
  int value;
};

// Registers control classes with an application's object factory.
class ISystemObjectRegister {
 public:
  virtual ~ISystemObjectRegister() = default;
  virtual void RegisterWindows(SApplication* app) {}
};

// The toolkit's own controls: window, text, img, imgbtn, button,
// progress, panel, caption, hbox, vbox; and its message box, which answers
// the process's message boxes while the application lives.
class SObjectDefaultRegister : public ISystemObjectRegister {
 public:
  void RegisterWindows(SApplication* app) override;
};

class SApplication : public IUiResources, public ISkinImageSource {
 public:
  using WindowFactory = std::function<std::unique_ptr<SWindow>()>;

  // For GTK windows, GTK is initialised here; without a display
  // HasDisplay() is false and no window can be created. Offscreen windows
  // leave GTK alone and open no display.
  // `app_dir`: the directory of the executable, without a trailing
  // separator; `host_class_name`: the class name of host windows.
  SApplication(std::shared_ptr<IRenderFactory> render_factory,
               std::string app_dir,
               std::string host_class_name,
               ISystemObjectRegister& system_register,
               WindowSystem window_system = WindowSystem::kGtk);
  SApplication(const SApplication&) = delete;
  SApplication& operator=(const SApplication&) = delete;
  ~SApplication() override;

  static SApplication* getSingletonPtr();
  bool HasDisplay() const { return has_display_; }
  WindowSystem window_system() const { return window_system_; }

  // Adds a provider; with a UI-definition id ("uidef:xml_init"), loads the
  // UI definition and the tables it names from the providers.
  bool AddResProvider(std::unique_ptr<IResProvider> provider,
                      const std::string& uidef = "");
  // Loads the toolkit's system resources (the system skin table
  // "UIDEF:SYS_XML_SKIN") from `provider`.
  bool LoadSystemNamedResource(IResProvider* provider);
  // The named-id table (sorted by name).
  void SetNamedID(const SNamedID* ids, int count);
  int GetNamedID(const std::string& name) const;

  // Resources addressed "TYPE:NAME".
  bool GetRawBuffer(const std::string& res_id, std::string* bytes) const;
  bool LoadXmlDocument(pugi::xml_document* doc,
                       const std::string& res_id) const;
  // A decoded image, cached by id; null when missing or undecodable.
  std::shared_ptr<IBitmap> LoadImage(const std::string& res_id) override;
  // Whether an image resource exists (decoded or not).
  bool HasImage(const std::string& res_id) const override;
  // Starts decoding, on worker threads, the pictures of the skins that
  // `layout` and its descendants name (attributes whose name ends in
  // "skin", any letter case) at `scale`, so that LoadImage() finds them
  // ready.
  void PrefetchLayoutImages(const pugi::xml_node& layout, int scale);

  // Value tables. References "@string/x" and "@color/x" resolve through
  // them; other values pass unchanged.
  std::string GetString(const std::string& name) const;
  // Adds or replaces a string of the string table (values that the
  // program knows only at run time, such as addresses from settings).
  void SetString(const std::string& name, const std::string& value);
  std::string ResolveString(const std::string& value) const override;
  // Parses "#rrggbb", "#rrggbbaa", "rgb(r,g,b)", "rgba(r,g,b,a)" and
  // "@color/x" into ARGB; false when it is none of these.
  bool ParseColor(const std::string& value, uint32_t* argb) const override;

  SSkinPool& skins() { return skins_; }
  // Attributes of a style class, or null.
  const std::map<std::string, std::string>* GetStyle(
      const std::string& name) const override;
  // The default class of a control kind ("button"), or "".
  std::string GetDefaultClass(const std::string& kind) const override;
  const ISkinObj* GetSkin(const std::string& name, int scale) const override;
  const std::string& default_font_face() const override { return font_face_; }
  int default_font_size() const override { return font_size_; }

  // The object factory.
  void RegisterWindowClass(const std::string& name,
                           const std::string& base_name,
                           WindowFactory factory);
  std::unique_ptr<SWindow> CreateWindowByName(
      const std::string& name) const override;

  IRenderFactory* GetRenderFactory() const { return render_factory_.get(); }
  const std::string& GetAppDir() const { return app_dir_; }
  const std::string& host_class_name() const { return host_class_name_; }

  // The application's main window.
  HWND GetMainWnd() const { return main_wnd_; }
  void SetMainWnd(HWND hwnd) { main_wnd_ = hwnd; }

 private:
  bool LoadUiDef(const std::string& uidef);
  void LoadValues(const pugi::xml_node& table,
                  std::map<std::string, std::string>* out);

  THREAD_CHECKER(thread_checker_);
  std::shared_ptr<IRenderFactory> render_factory_;
  std::string app_dir_;
  std::string host_class_name_;
  std::vector<std::unique_ptr<IResProvider>> providers_;
  std::map<std::string, std::string> strings_;
  std::map<std::string, std::string> colors_;
  std::map<std::string, std::map<std::string, std::string>> styles_;
  std::map<std::string, std::string> default_classes_;
  std::map<std::string, std::shared_ptr<IBitmap>> images_;
  // Decodes ahead of LoadImage(). Declared after the render factory, so
  // that it and its workers end before the decoder does.
  std::unique_ptr<SImagePrefetcher> prefetcher_;
  std::vector<SNamedID> named_ids_;
  std::map<std::string, WindowFactory> factories_;
  SSkinPool skins_;
  std::string font_face_ = "微软雅黑";
  int font_size_ = 12;
  HWND main_wnd_ = nullptr;
  const WindowSystem window_system_;
  bool has_display_ = false;
};

}  // namespace SOUI

#endif  // SOUI_APP_H_
