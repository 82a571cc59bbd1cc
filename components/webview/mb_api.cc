// The exported entry points of "miniblink.dll". Each finds its view in the
// library's table; a handle that names no live view does nothing.

#include <cstring>

#include "components/webview/library.h"
#include "components/webview/mb.h"
#include "components/webview/web_view.h"

using webview::Library;
using webview::WebView;

namespace {

// Every view-bound entry point resolves its handle here; a handle the library's table does not
// hold yields nullptr, and each caller then does nothing or returns a default.
WebView* FindView(mbWebView web_view) {
  return Library::Get()->Find(web_view);
}

}  // namespace

extern "C" {

// The settings block is passed on untouched; its layout and the success result are
// Library::Init's.
mbBool mbInit(const void* settings) {
  return Library::Get()->Init(settings);
}

// The returned handle is the key every other view call looks up; it stays usable until
// mbDestroyWebView.
mbWebView mbCreateWebView() {
  return Library::Get()->CreateView();
}

void mbDestroyWebView(mbWebView web_view) {
  // Unlike the calls below, the handle goes straight to the library without a lookup here.
  Library::Get()->DestroyView(web_view);
}

void mbSetHandle(mbWebView web_view, mbHostWindow window) {
  // A null window goes on as nullptr instead of being cast; any other value is cast to a GTK
  // widget, so the host handle must be one.
  if (WebView* view = FindView(web_view))
    view->SetHost(window ? GTK_WIDGET(window) : nullptr);
}

void mbSetHandleOffset(mbWebView web_view, int x, int y) {
  if (WebView* view = FindView(web_view))
    view->SetHostOffset(x, y);
}

void mbSetTransparent(mbWebView web_view, mbBool transparent) {
  if (WebView* view = FindView(web_view))
    view->SetTransparent(transparent);
}

void mbSetAutoDrawToHwnd(mbWebView web_view, mbBool auto_draw) {}

void mbLoadURL(mbWebView web_view, const char* url) {
  if (WebView* view = FindView(web_view))
    view->LoadUrl(url);
}

void mbResize(mbWebView web_view, int width, int height) {
  if (WebView* view = FindView(web_view))
    view->Resize(width, height);
}

mbViewDC mbGetLockedViewDC(mbWebView web_view) {
  WebView* view = FindView(web_view);
  // Returns nullptr for an unknown view; a DC obtained here pairs with mbUnlockViewDC on the same
  // handle.
  return view ? view->LockDC() : nullptr;
}

void mbUnlockViewDC(mbWebView web_view) {
  if (WebView* view = FindView(web_view))
    view->UnlockDC();
}

mbBool mbFireMouseEvent(mbWebView web_view,
                        unsigned message,
                        int x,
                        int y,
                        unsigned flags) {
  WebView* view = FindView(web_view);
  // The && short-circuits, so an unknown view reports false without reaching the view; the wheel
  // and key calls below work the same way.
  return view && view->FireMouse(message, x, y, flags);
}

mbBool mbFireMouseWheelEvent(mbWebView web_view,
                             int x,
                             int y,
                             int delta,
                             unsigned flags) {
  WebView* view = FindView(web_view);
  return view && view->FireWheel(x, y, delta, flags);
}

mbBool mbFireKeyDownEvent(mbWebView web_view,
                          unsigned virtual_key_code,
                          unsigned flags,
                          mbBool system_key) {
  WebView* view = FindView(web_view);
  return view && view->FireKeyDown(virtual_key_code, flags, system_key);
}

mbBool mbFireKeyUpEvent(mbWebView web_view,
                        unsigned virtual_key_code,
                        unsigned flags,
                        mbBool system_key) {
  WebView* view = FindView(web_view);
  return view && view->FireKeyUp(virtual_key_code, flags, system_key);
}

mbBool mbFireKeyPressEvent(mbWebView web_view,
                           unsigned char_code,
                           unsigned flags,
                           mbBool system_key) {
  WebView* view = FindView(web_view);
  return view && view->FireKeyPress(char_code, flags, system_key);
}

void mbSetFocus(mbWebView web_view) {
  if (WebView* view = FindView(web_view))
    view->SetFocus();
}

void mbKillFocus(mbWebView web_view) {
  if (WebView* view = FindView(web_view))
    view->KillFocus();
}

mbRect mbGetCaretRect(mbWebView web_view) {
  WebView* view = FindView(web_view);
  // An unknown view gives a value-initialized rect, every field zero.
  return view ? view->CaretRect() : mbRect{};
}

int mbGetCursorInfoType(mbWebView web_view) {
  WebView* view = FindView(web_view);
  // An unknown view reports the plain pointer cursor rather than an error value.
  return view ? view->CursorType() : MB_CURSOR_POINTER;
}

void mbSetDebugConfig(mbWebView web_view,
                      const char* debug_string,
                      const char* param) {
  WebView* view = FindView(web_view);
  // Only the exact string showDevTools has an effect, and a null debug_string is checked before
  // strcmp; any other string and param are ignored.
  if (view && debug_string && std::strcmp(debug_string, "showDevTools") == 0)
    view->ShowDevTools();
}

void mbOnPaintUpdated(mbWebView web_view,
                      mbPaintUpdatedCallback callback,
                      void* param) {
  // Like every mbOn* call, the callback travels with its opaque param; registering on an unknown
  // handle silently does nothing.
  if (WebView* view = FindView(web_view))
    view->OnPaintUpdated(callback, param);
}

void mbOnNavigation(mbWebView web_view,
                    mbNavigationCallback callback,
                    void* param) {
  if (WebView* view = FindView(web_view))
    view->OnNavigation(callback, param);
}

void mbOnCreateView(mbWebView web_view,
                    mbCreateViewCallback callback,
                    void* param) {
  if (WebView* view = FindView(web_view))
    view->OnCreateView(callback, param);
}

void mbOnJsQuery(mbWebView web_view, mbJsQueryCallback callback, void* param) {
  if (WebView* view = FindView(web_view))
    view->OnJsQuery(callback, param);
}

void mbOnLoadingFinish(mbWebView web_view,
                       mbLoadingFinishCallback callback,
                       void* param) {
  if (WebView* view = FindView(web_view))
    view->OnLoadingFinish(callback, param);
}

void mbResponseQuery(mbWebView web_view,
                     int64_t query_id,
                     int custom_msg,
                     const char* response) {
  // Answers by the id the query was reported with; custom_msg and response, possibly null, are
  // forwarded unchanged.
  if (WebView* view = FindView(web_view))
    view->ResponseQuery(query_id, custom_msg, response);
}

void mbSetResHandler(mbResHandler handler, void* param) {
  // Takes no view handle: the handler and its param are set on the library itself.
  Library::Get()->SetResHandler(handler, param);
}

}  // extern "C"
