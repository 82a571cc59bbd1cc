/*
 * Hosts the library's web view inside a toolkit control. The view is made on WM_CREATE; while
 * g_defer_views is set, the control is queued in PendingViews instead, and ResumeViewCreation
 * later makes the queued views in order. The view is torn down on WM_DESTROY or in the destructor.
 * RegisterViewCallbacks hands the library static functions with `this` as their parameter, and
 * these route paint updates, navigation, page queries and load results back into the instance.
 * OnPaint composes the view's locked pixels into the render target only after the first frame, and
 * mouse and key messages are forwarded in control-relative coordinates. A missing view and a
 * failed load both end in CloseHostWithoutPage.
 */
#include "components/webview/client/open_mb_web_view.h"

#include <algorithm>
#include <vector>

#include "base/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/memory/weak_ptr.h"
#include "base/strings/utf_string_conversions.h"
#include "base/thread_task_runner_handle.h"
#include "components/webview/client/mb_binding.h"
#include "components/webview/client/mb_web_view_rules.h"
#include "platform/key_codes.h"
#include "platform/shell_execute.h"
#include "soui/app.h"
#include "soui/host_wnd.h"

namespace {

// The window message a page's "openNotice" posts to its host window.
constexpr SOUI::UINT kUmOpenNotice = 111025;
// Move the window by its caption (SC_MOVE | HTCAPTION).
constexpr SOUI::WPARAM kScDragMove = 0xF012;
// A char id, because the timer message's wParam is cut to char before it is compared.
constexpr char kTimerLoad = 1;

// Written by every control's OnScaleChanged, so the last scale change in the process wins. Read by
// IsHighResolution and by the isHighResolution answer.
bool g_high_resolution = false;

// Logs that the page at `url` did not load and closes `host` as the page's
// "CloseWnd" would, unless it is the main window.
void CloseHostWithoutPage(SOUI::HWND host,
                          const std::string& url,
                          const std::string& reason) {
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  // With no application singleton, any non-null host closes. A null host never closes and is only
  // logged.
  const bool closes = host && (!app || host != app->GetMainWnd());
  LOG(WARNING) << "the page " << url << " did not load (" << reason << ")"
               << (closes ? "; its window closes" : "");
  // Posted rather than sent, so the window closes after the current callback has returned.
  if (closes)
    host->PostMessage(SOUI::WM_CLOSE, 0, 0);
}

// Set while view creation is held back; the controls waiting for their view.
bool g_defer_views = false;
// A function-local static, built on first use.
std::vector<OpenMBWebView*>& PendingViews() {
  static std::vector<OpenMBWebView*> views;
  return views;
}

const MbApi& Mb() {
  return BindMiniblink();
}

}  // namespace

OpenMBWebView::OpenMBWebView() {
  SetFocusable(true);
  // The first web view of the process binds the library.
  if (!g_defer_views)
    BindMiniblink();
}

// Erased before DestroyView, so that ResumeViewCreation never reaches a control that has been
// freed.
OpenMBWebView::~OpenMBWebView() {
  // A control destroyed without WM_DESTROY may still be waiting.
  std::erase(PendingViews(), this);
  DestroyView();
}

// static
void OpenMBWebView::DeferViewCreation() {
  g_defer_views = true;
}

// static
void OpenMBWebView::ResumeViewCreation() {
  // A call without a matching DeferViewCreation does nothing.
  if (!g_defer_views)
    return;
  g_defer_views = false;
  BindMiniblink();
  // A view made here may destroy a control still waiting.
  std::vector<OpenMBWebView*>& pending = PendingViews();
  // The front entry is taken off before each CreateView, and the vector is read again afterwards.
  // A destroyed control's own erase therefore only shrinks the queue, while order stays first-in,
  // first-out.
  while (!pending.empty()) {
    OpenMBWebView* view = pending.front();
    pending.erase(pending.begin());
    view->CreateView();
  }
}

// static
bool OpenMBWebView::IsHighResolution() {
  return g_high_resolution;
}

bool OpenMBWebView::SetAttribute(const std::string& name,
                                 const std::string& value,
                                 bool loading) {
  // Sets both the base URL and the one to load. During layout loading, or before the view exists,
  // the load is left to CreateView.
  if (name == "url") {
    current_url_ = url_ = base::UTF8ToUTF16(value);
    if (!loading && view_)
      LoadUrl(url_);
    return true;
  }
  if (name == "highUrl") {
    // Only stored; it takes effect at the next OnScaleChanged.
    high_url_ = base::UTF8ToUTF16(value);
    return true;
  }
  return SOUI::SWindow::SetAttribute(name, value, loading);
}

// The result is WM_CREATE's answer: 1 when no view could be made, 0 otherwise.
SOUI::LRESULT OpenMBWebView::CreateView() {
  const MbApi& mb = Mb();
  if (mb.usable)
    view_ = mb.mbCreateWebView();
  if (!view_) {
    // No page will come: decided once the window's creation is over, when
    // the main window is known.
    SOUI::HWND host = GetHostHwnd();
    // The task holds a weak pointer and a copy of the URL, so a host destroyed before the task
    // runs is skipped. Without a task runner or a host, nothing closes.
    if (host && base::ThreadTaskRunnerHandle::IsSet()) {
      base::ThreadTaskRunnerHandle::Get()->PostTask(
          FROM_HERE,
          base::BindOnce(
              [](base::WeakPtr<SOUI::SNativeWnd> host, const std::string& url) {
                if (SOUI::SNativeWnd* alive = host.get())
                  CloseHostWithoutPage(alive, url, "no web view");
              },
              host->GetWeakPtr(), base::UTF16ToUTF8(current_url_)));
    }
    return 1;
  }
  SOUI::HWND host = GetHostHwnd();
  mb.mbSetHandle(view_, host ? host->GetWidget() : nullptr);
  // The view neither paints its own window nor is opaque, because OnPaint blends its pixels over
  // the control's background.
  mb.mbSetTransparent(view_, true);
  mb.mbSetAutoDrawToHwnd(view_, false);
  RegisterViewCallbacks();
  const SOUI::CRect& rect = GetWindowRect();
  // An empty rect skips the resize; WM_SIZE sizes the view later.
  if (!rect.IsRectEmpty())
    mb.mbResize(view_, rect.Width(), rect.Height());
  // A URL set by attribute before creation is loaded here.
  if (!current_url_.empty())
    mb.mbLoadURL(view_, base::UTF16ToUTF8(current_url_).c_str());
  return 0;
}

void OpenMBWebView::RegisterViewCallbacks() {
  const MbApi& mb = Mb();
  mb.mbOnPaintUpdated(view_, &OnPaintUpdated, this);
  mb.mbOnNavigation(view_, &OnNavigation, this);
  mb.mbOnJsQuery(view_, &OnJsQuery, this);
  mb.mbOnCreateView(view_, &OnCreateView, this);
  mb.mbOnLoadingFinish(view_, &OnLoadingFinish, this);
}

void OpenMBWebView::LoadUrl(const std::u16string& url) {
  // An empty URL or a missing view leaves current_url_ unchanged.
  if (url.empty() || !view_)
    return;
  current_url_ = url;
  Mb().mbLoadURL(view_, base::UTF16ToUTF8(url).c_str());
}

void OpenMBWebView::DestroyView() {
  if (!view_)
    return;
  const MbApi& mb = Mb();
  // The handle is detached before the view is destroyed. Resetting view_ makes a second call, such
  // as the destructor after WM_DESTROY, a no-op.
  mb.mbSetHandle(view_, nullptr);
  mb.mbDestroyWebView(view_);
  view_ = 0;
}

void OpenMBWebView::OnScaleChanged(int scale) {
  // 100 is the baseline: 150 counts as high resolution and 100 does not. high_url_ is used only
  // when it is set and the scale is high.
  g_high_resolution = scale > 100;
  SOUI::SWindow::OnScaleChanged(scale);
  current_url_ = !high_url_.empty() && g_high_resolution ? high_url_ : url_;
  // After the toolkit has finished its own scale handling.
  SetTimer(kTimerLoad, 1);
}

void OpenMBWebView::OnPaint(SOUI::IRenderTarget* rt) {
  // Until the first frame, the base class paints the layout's background.
  if (!view_ || !page_painted_) {
    SOUI::SWindow::OnPaint(rt);
    return;
  }
  const SOUI::CRect& rect = GetWindowRect();
  // Only the part of the control inside the clip box is drawn; an empty overlap draws nothing.
  const SOUI::CRect area = rt->GetClipBox().Intersect(rect);
  if (area.IsRectEmpty())
    return;
  const MbApi& mb = Mb();
  mbViewDC dc = mb.mbGetLockedViewDC(view_);
  if (dc) {
    cairo_t* cr = rt->GetCairo();
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cr);
    // The view's premultiplied pixels over what lies below, with the
    // control's opacity.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The surface is offset by the control's origin, so the view's (0,0) lands on the control's
    // top-left corner.
    cairo_set_source_surface(cr, cairo_get_target(dc), rect.left, rect.top);
    // Opacity scales 0..255 to 0..1; an alpha of 128 paints at about 0.5.
    cairo_paint_with_alpha(cr, GetAlpha() / 255.0);
    cairo_restore(cr);
  }
  // Unlocked whether or not a DC came back.
  mb.mbUnlockViewDC(view_);
}

bool OpenMBWebView::ProcessSwndMessage(SOUI::UINT msg,
                                       SOUI::WPARAM wp,
                                       SOUI::LPARAM lp,
                                       SOUI::LRESULT* result) {
  switch (msg) {
    case SOUI::WM_CREATE:
      // Queued with result 0, so the window's creation goes on without a view.
      if (g_defer_views) {
        PendingViews().push_back(this);
        *result = 0;
        return true;
      }
      *result = CreateView();
      return true;
    case SOUI::WM_DESTROY:
      std::erase(PendingViews(), this);
      DestroyView();
      *result = 0;
      return true;
    case SOUI::WM_SIZE:
      // The base class runs first. The view then takes the new client size from lParam: 0x01E00280
      // gives 640 by 480. The offset is refreshed because the position may have moved with the
      // size.
      SOUI::SWindow::ProcessSwndMessage(msg, wp, lp, result);
      if (view_) {
        Mb().mbResize(view_, static_cast<int>(SOUI::LOWORD(lp)),
                      static_cast<int>(SOUI::HIWORD(lp)));
        TellViewOffset();
      }
      return true;
    case SOUI::WM_SETFOCUS:
      // Handled without passing to the base class.
      if (view_) {
        TellViewOffset();
        Mb().mbSetFocus(view_);
      }
      return true;
    case SOUI::WM_KILLFOCUS:
      if (view_)
        Mb().mbKillFocus(view_);
      // Unlike WM_SETFOCUS, this also reaches the base class.
      return SOUI::SWindow::ProcessSwndMessage(msg, wp, lp, result);
    case SOUI::UM_SWND_TIMER:
      // Firing once loads current_url_ and kills the timer, so it acts as a single shot.
      if (static_cast<char>(wp) == kTimerLoad) {
        if (!current_url_.empty())
          LoadUrl(current_url_);
        KillTimer(kTimerLoad);
      }
      return true;
    case SOUI::WM_MOUSEWHEEL:
    case SOUI::WM_MOUSEMOVE:
    case SOUI::WM_LBUTTONDOWN:
    case SOUI::WM_LBUTTONUP:
    case SOUI::WM_LBUTTONDBLCLK:
    case SOUI::WM_RBUTTONDOWN:
    case SOUI::WM_RBUTTONUP:
    case SOUI::WM_RBUTTONDBLCLK:
    case SOUI::WM_MBUTTONDOWN:
    case SOUI::WM_MBUTTONUP:
    case SOUI::WM_MBUTTONDBLCLK:
      // A message the view does not take falls through to the base class.
      if (ForwardMouse(msg, wp, lp)) {
        *result = 0;
        return true;
      }
      return SOUI::SWindow::ProcessSwndMessage(msg, wp, lp, result);
    case SOUI::WM_KEYDOWN:
    case SOUI::WM_KEYUP:
    case SOUI::WM_CHAR:
      if (ForwardKey(msg, wp, lp)) {
        *result = 0;
        return true;
      }
      return SOUI::SWindow::ProcessSwndMessage(msg, wp, lp, result);
    case SOUI::WM_IME_STARTCOMPOSITION:
      // Only records the caret rect in ime_caret_ and answers 0.
      PlaceInputMethod();
      *result = 0;
      return true;
    default:
      return SOUI::SWindow::ProcessSwndMessage(msg, wp, lp, result);
  }
}

bool OpenMBWebView::ForwardMouse(SOUI::UINT msg,
                                 SOUI::WPARAM wp,
                                 SOUI::LPARAM lp) {
  if (!view_)
    return false;
  const SOUI::CRect& rect = GetWindowRect();
  // lParam is in host coordinates: with the control at (100,50), a click at (130,70) reaches the
  // view as (30,20).
  const int x = SOUI::GET_X_LPARAM(lp) - rect.left;
  const int y = SOUI::GET_Y_LPARAM(lp) - rect.top;
  const MbApi& mb = Mb();
  if (msg == SOUI::WM_MOUSEWHEEL) {
    // The wheel delta is the signed high word: 0xFF88 gives -120. Flags come from the low word
    // alone.
    const int delta = static_cast<int16_t>(SOUI::HIWORD(wp));
    return mb.mbFireMouseWheelEvent(view_, x, y, delta,
                                    MbMouseFlags(SOUI::LOWORD(wp)));
  }
  if (msg == SOUI::WM_LBUTTONDOWN || msg == SOUI::WM_RBUTTONDOWN ||
      msg == SOUI::WM_MBUTTONDOWN) {
    // Focus and capture on any button press, so that the release reaches the control even outside
    // its rect; any release gives the capture back.
    SetFocus();
    SetCapture();
  } else if (msg == SOUI::WM_LBUTTONUP || msg == SOUI::WM_RBUTTONUP ||
             msg == SOUI::WM_MBUTTONUP) {
    ReleaseCapture();
  }
  // The control may be gone after a call into the page's world; nothing
  // below touches it when the view went with it.
  const bool handled =
      view_ && mb.mbFireMouseEvent(view_, msg, x, y, MbMouseFlags(wp));
  return handled;
}

bool OpenMBWebView::ForwardKey(SOUI::UINT msg,
                               SOUI::WPARAM wp,
                               SOUI::LPARAM lp) {
  if (!view_)
    return false;
  const MbApi& mb = Mb();
  const unsigned flags = MbKeyFlags(lp);
  const unsigned code = static_cast<unsigned>(wp);
  switch (msg) {
    case SOUI::WM_KEYDOWN: {
      // F12 points the library's dev tools at a page under the application's directory, then still
      // goes to the page as a key down. With no application, the path starts at "/mblib".
      if (code == platform::kKeyCodeF12) {
        SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
        std::string path = app ? app->GetAppDir() : std::string();
        path += "/mblib/front_end/inspector.html";
        mb.mbSetDebugConfig(view_, "showDevTools", path.c_str());
      }
      const bool handled = mb.mbFireKeyDownEvent(view_, code, flags, false);
      // Escape reaches the page and then its window too, whatever the page
      // did with it: a dialog closes on it even when its page hangs.
      return handled && code != platform::kKeyCodeEscape;
    }
    case SOUI::WM_KEYUP:
      return mb.mbFireKeyUpEvent(view_, code, flags, false);
    default:
      // WM_CHAR arrives here as a key press.
      return mb.mbFireKeyPressEvent(view_, code, flags, false);
  }
}

// Called on size and focus changes, because the view's origin in the host follows the control's
// rect.
void OpenMBWebView::TellViewOffset() {
  const SOUI::CRect& rect = GetWindowRect();
  Mb().mbSetHandleOffset(view_, rect.left, rect.top);
}

void OpenMBWebView::PlaceInputMethod() {
  if (!view_)
    return;
  // The caret in host coordinates, where the input method's candidate and
  // composition windows belong.
  const mbRect caret = Mb().mbGetCaretRect(view_);
  const SOUI::CRect& rect = GetWindowRect();
  ime_caret_ =
      SOUI::CRect(caret.x + rect.left, caret.y + rect.top,
                  caret.x + caret.w + rect.left, caret.y + caret.h + rect.top);
}

std::string OpenMBWebView::GetCursorName(SOUI::CPoint pt) const {
  if (!view_)
    return SOUI::SWindow::GetCursorName(pt);
  // The library's type becomes a system id, then a name; the arrow and unlisted ids give "".
  return CursorNameForSystemCursor(
      SystemCursorForMbCursor(Mb().mbGetCursorInfoType(view_)));
}

void OpenMBWebView::OnQuery(int64_t query_id, const char* request) {
  SOUI::HWND host = GetHostHwnd();
  const MbApi& mb = Mb();
  switch (ClassifyPageQuery(request)) {
    case PageQuery::kDragWnd:
      // Capture is released before the posted move, so the control holds no capture when the move
      // runs.
      ReleaseCapture();
      if (host)
        host->PostMessage(SOUI::WM_SYSCOMMAND, kScDragMove, 0);
      break;
    case PageQuery::kCloseWnd:
      if (host)
        host->PostMessage(SOUI::WM_CLOSE, 0, 0);
      // Answered at once, before the posted close is handled. DragWnd, OpenNotice and unknown
      // queries get no answer.
      mb.mbResponseQuery(view_, query_id, 0, "ok");
      break;
    case PageQuery::kOpenNotice:
      ReleaseCapture();
      if (host)
        host->PostMessage(kUmOpenNotice, 0, 0);
      break;
    case PageQuery::kIsHighResolution:
      mb.mbResponseQuery(view_, query_id, 0,
                         HighResolutionAnswer(g_high_resolution));
      break;
    case PageQuery::kUnknown:
      break;
  }
}

// static
void OpenMBWebView::OnPaintUpdated(mbWebView view,
                                   void* param,
                                   mbViewDC dc,
                                   int x,
                                   int y,
                                   int cx,
                                   int cy) {
  // param is the `this` given in RegisterViewCallbacks.
  auto* self = static_cast<OpenMBWebView*>(param);
  if (!self)
    return;
  const SOUI::CRect& rect = self->GetWindowRect();
  // On the first frame, the whole rect is invalidated, kUmPagePainted is posted, and the call
  // returns. Later frames invalidate only the updated part, shifted by the control's origin: at
  // (100,50), x=10, y=5, cx=20, cy=30 gives (110,55)-(130,85).
  if (!self->page_painted_) {
    // The page's first frame replaces the whole background.
    self->page_painted_ = true;
    self->InvalidateRect(rect);
    if (SOUI::HWND host = self->GetHostHwnd())
      host->PostMessage(kUmPagePainted, 0, 0);
    return;
  }
  self->InvalidateRect(SOUI::CRect(rect.left + x, rect.top + y,
                                   rect.left + x + cx, rect.top + y + cy));
}

// static
mbBool OpenMBWebView::OnNavigation(mbWebView view,
                                   void* param,
                                   mbNavigationType type,
                                   const char* url) {
  // Only link clicks are intercepted; every other navigation goes ahead.
  if (type != MB_NAVIGATION_TYPE_LINK_CLICK)
    return true;
  // A clicked link opens in the user's browser; the view keeps its page.
  platform::ShellExecuteOpenUrl(url ? url : "");
  return false;
}

// static
mbWebView OpenMBWebView::OnCreateView(mbWebView view,
                                      void* param,
                                      mbNavigationType type,
                                      const char* url,
                                      const mbWindowFeatures* features) {
  // No new view is ever made, since the result is always 0. A link click opens in the browser, and
  // other requests are dropped.
  if (type == MB_NAVIGATION_TYPE_LINK_CLICK)
    platform::ShellExecuteOpenUrl(url ? url : "");
  return 0;
}

// static
void OpenMBWebView::OnLoadingFinish(mbWebView view,
                                    void* param,
                                    void* frame,
                                    const char* url,
                                    mbLoadingResult result,
                                    const char* reason) {
  // Only failures act; every other result is ignored.
  if (result != MB_LOADING_FAILED)
    return;
  auto* self = static_cast<OpenMBWebView*>(param);
  CloseHostWithoutPage(self->GetHostHwnd(), url ? url : "",
                       reason ? reason : "");
}

// static
void OpenMBWebView::OnJsQuery(mbWebView view,
                              void* param,
                              void* es,
                              int64_t query_id,
                              int custom_msg,
                              const char* request) {
  // A null request becomes "", which classifies as kUnknown.
  static_cast<OpenMBWebView*>(param)->OnQuery(query_id, request ? request : "");
}
