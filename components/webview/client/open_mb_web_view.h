#ifndef COMPONENTS_WEBVIEW_CLIENT_OPEN_MB_WEB_VIEW_H_
#define COMPONENTS_WEBVIEW_CLIENT_OPEN_MB_WEB_VIEW_H_

#include <string>

#include "components/webview/mb.h"
#include "soui/window.h"

// A web view of the web-view layer as a control, layout tag "mbWebView",
// used by the launcher's and setup's dialogs: the control draws the view's
// pixels into its host's render target, forwards mouse, wheel, key and
// focus messages to it (Escape goes on to the host window as a key no
// control took, so a dialog can close on it whatever its page does), hands
// clicked links to the user's browser and answers the page's four queries.
// A page that cannot be loaded (an error status, no answer, no page
// committed or painted within the library's bounds, an answer that is not
// a page) closes a window other than the main window, as its "CloseWnd"
// would: a dialog without its page must not hold the main window. The
// first instance in the process binds the layer (mb_binding.h:
// miniblink.dll, or the entry points linked into the program); a control
// whose layer or view is missing stays inert and, having no page to show,
// closes a window other than the main window the same way. UI thread only.
// Posted (0, 0) to the control's host window when the control's page first
// paints, so that a window that shows nothing but its page can wait for it
// before it shows itself.
inline constexpr SOUI::UINT kUmPagePainted = 111027;

class OpenMBWebView : public SOUI::SWindow {
 public:
  OpenMBWebView();
  ~OpenMBWebView() override;

  const char* GetObjectClass() const override { return "mbWebView"; }
  bool IsClass(const std::string& name) const override {
    return name == "mbWebView" || SOUI::SWindow::IsClass(name);
  }
  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  bool ProcessSwndMessage(SOUI::UINT msg,
                          SOUI::WPARAM wp,
                          SOUI::LPARAM lp,
                          SOUI::LRESULT* result) override;
  void OnPaint(SOUI::IRenderTarget* rt) override;
  void OnScaleChanged(int scale) override;
  // The cursor the page asks for.
  std::string GetCursorName(SOUI::CPoint pt) const override;

  // Registers the paint, navigation, page-query, new-view and
  // loading-finish callbacks.
  virtual void RegisterViewCallbacks();

  void LoadUrl(const std::u16string& url);
  void DestroyView();

  mbWebView view() const { return view_; }
  const std::u16string& current_url() const { return current_url_; }
  const SOUI::CRect& ime_caret() const { return ime_caret_; }

  // The process-wide high-resolution flag: the latest scale change of any
  // web view was above 100.
  static bool IsHighResolution();

  // From DeferViewCreation() until ResumeViewCreation() web views neither
  // bind the library nor create their views, so that a window shows its
  // first frame without waiting for the web engine; ResumeViewCreation()
  // binds the library and creates the views held back, in the order their
  // controls were created. UI thread only.
  static void DeferViewCreation();
  static void ResumeViewCreation();

 protected:
  // The page-query callback: the four queries of every web view. A
  // control that takes queries of its own registers its callback after
  // these and passes the others on to this one.
  static void OnJsQuery(mbWebView view,
                        void* param,
                        void* es,
                        int64_t query_id,
                        int custom_msg,
                        const char* request);

 private:
  static void OnPaintUpdated(mbWebView view,
                             void* param,
                             mbViewDC dc,
                             int x,
                             int y,
                             int cx,
                             int cy);
  static mbBool OnNavigation(mbWebView view,
                             void* param,
                             mbNavigationType type,
                             const char* url);
  static mbWebView OnCreateView(mbWebView view,
                                void* param,
                                mbNavigationType type,
                                const char* url,
                                const mbWindowFeatures* features);
  static void OnLoadingFinish(mbWebView view,
                              void* param,
                              void* frame,
                              const char* url,
                              mbLoadingResult result,
                              const char* reason);

  SOUI::LRESULT CreateView();
  void OnQuery(int64_t query_id, const char* request);
  bool ForwardMouse(SOUI::UINT msg, SOUI::WPARAM wp, SOUI::LPARAM lp);
  bool ForwardKey(SOUI::UINT msg, SOUI::WPARAM wp, SOUI::LPARAM lp);
  // Tells the view where it lies in the host window, for the input
  // method's windows.
  void TellViewOffset();
  void PlaceInputMethod();

  std::u16string current_url_;
  std::u16string url_;
  std::u16string high_url_;
  mbWebView view_ = 0;
  // The view has drawn a page's frame; before that the control shows its
  // layout's background.
  bool page_painted_ = false;
  // Where the input method's windows go, in host coordinates.
  SOUI::CRect ime_caret_;
};

#endif  // COMPONENTS_WEBVIEW_CLIENT_OPEN_MB_WEB_VIEW_H_
