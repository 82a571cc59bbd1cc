/*
 * Gives SNativeWnd its window-system backing and a Windows-style message model. CreateNative makes
 * an offscreen or a GTK native window, depending on the application's window system. The geometry
 * calls convert between the device pixels that callers use and the native window's logical pixels
 * by the scale factor. A file-wide list of live windows lets DestroyWindow find owned windows, and
 * g_active tracks the last window shown or activated, for GetActiveWindow. Destruction sends
 * WM_DESTROY at once and defers OnFinalMessage to an idle callback guarded by a weak pointer.
 */
#include "soui/native_wnd.h"

#include <glib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/logging.h"
#include "soui/app.h"
#include "soui/gtk_window.h"
#include "soui/monitor.h"
#include "soui/offscreen_window.h"
#include "soui/window_placement.h"

namespace SOUI {

namespace {

// The host windows alive, for the active window.
std::vector<SNativeWnd*>& Windows() {
  // A function-local static, built on first use; each SNativeWnd adds itself on construction and
  // removes itself on destruction.
  static std::vector<SNativeWnd*> windows;
  return windows;
}

SNativeWnd* g_active = nullptr;

}  // namespace

HWND GetActiveWindow() {
  // A g_active whose window has been destroyed or hidden reads as no active window.
  if (g_active && g_active->IsWindow() && g_active->IsWindowVisible())
    return g_active;
  return nullptr;
}

// SNativeWnd ------------------------------------------------------------

SNativeWnd::SNativeWnd() {
  Windows().push_back(this);
}

SNativeWnd::~SNativeWnd() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  auto& windows = Windows();
  windows.erase(std::remove(windows.begin(), windows.end(), this),
                windows.end());
  // Cleared here so GetActiveWindow never dereferences a deleted window.
  if (g_active == this)
    g_active = nullptr;
  native_.reset();
}

GtkWidget* SNativeWnd::GetWidget() const {
  // Only a GTK-backed window has a widget; an offscreen window, or one without native_, yields
  // null.
  const auto* gtk = dynamic_cast<const SGtkWindow*>(native_.get());
  return gtk ? gtk->widget() : nullptr;
}

LRESULT SNativeWnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  LRESULT result = 0;
  // DefWindowProc runs only when the subclass map declines the message, so a map that handles
  // WM_CLOSE keeps the window alive.
  if (ProcessWindowMessage(this, msg, wp, lp, result))
    return result;
  return DefWindowProc(msg, wp, lp);
}

bool SNativeWnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (!native_)
    return false;
  struct Posted {
    base::WeakPtr<SNativeWnd> wnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  // The weak pointer lets a message queued before the window was deleted be dropped; the
  // destroy-notify callback frees the record whether or not it was delivered.
  auto* posted = new Posted{GetWeakPtr(), msg, wp, lp};
  // Window messages share the UI loop with the posted tasks.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Posted*>(data);
        // A window that still exists but has already been destroyed (no native_) also drops the
        // message.
        if (SNativeWnd* wnd = p->wnd.get(); wnd && wnd->IsWindow())
          wnd->SendMessage(p->msg, p->wp, p->lp);
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<Posted*>(data); });
  return true;
}

bool SNativeWnd::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

LRESULT SNativeWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      // Only wp's bits above the low four are compared, so SC_MOVE combined with a low-bit value
      // still starts a drag.
      if ((wp & 0xFFF0) == SC_MINIMIZE && native_) {
        native_->Iconify();
      } else if ((wp & 0xFFF0) == SC_MOVE && native_) {
        native_->BeginMoveDrag();
      } else if ((wp & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE);
      }
      return 0;
    default:
      return 0;
  }
}

void SNativeWnd::DestroyWindow() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // destroying_ stops a second destruction started from WM_DESTROY handling or from an owned
  // window's teardown.
  if (!native_ || destroying_)
    return;
  destroying_ = true;
  // Owned windows go first: a dialog's destruction handling may still
  // talk to its owner (a notice board tells the main window it closed), so
  // the owner stays whole until the windows over it are gone, and no
  // owned window outlives the window it stays over.
  std::vector<SNativeWnd*> owned;
  // Owned windows are collected first because destroying one edits the list being iterated.
  for (SNativeWnd* wnd : Windows()) {
    if (wnd->owner_ == this && wnd->IsWindow())
      owned.push_back(wnd);
  }
  for (SNativeWnd* wnd : owned) {
    // The list may change while windows go.
    auto& windows = Windows();
    // An earlier destruction in this loop may have deleted a later entry, so each entry is checked
    // against the live list before use.
    if (std::find(windows.begin(), windows.end(), wnd) != windows.end())
      wnd->DestroyWindow();
  }
  SendMessage(WM_DESTROY);
  if (g_active == this)
    g_active = nullptr;
  native_.reset();
  // The final message comes from the loop, after the caller's stack (which
  // may be inside this window's own event handling) has unwound.
  base::WeakPtr<SNativeWnd> weak = GetWeakPtr();
  // The weak pointer is held on the heap: if the window is deleted before the idle callback runs,
  // get() returns null and OnFinalMessage is skipped, and the destroy-notify callback frees the
  // holder.
  auto* holder = new base::WeakPtr<SNativeWnd>(weak);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<base::WeakPtr<SNativeWnd>*>(data);
        if (SNativeWnd* wnd = w->get())
          wnd->OnFinalMessage(wnd);
        return G_SOURCE_REMOVE;
      },
      holder,
      [](gpointer data) {
        delete static_cast<base::WeakPtr<SNativeWnd>*>(data);
      });
}

void SNativeWnd::CreateNative(HWND owner, NativeWindowParams params) {
  owner_ = owner;
  // The native owner is taken from the owner window's native_, so an owner without one gives a
  // native window with no owner.
  params.owner = owner ? owner->native_.get() : nullptr;
  INativeWindowDelegate* delegate = this;
  const SApplication* app = SApplication::getSingletonPtr();
  if (app && app->window_system() == WindowSystem::kOffscreen)
    native_ = std::make_unique<SOffscreenWindow>(delegate, params);
  else
    native_ = std::make_unique<SGtkWindow>(delegate, params);
}

bool SNativeWnd::HasAlpha() const {
  return native_ && native_->HasAlpha();
}

void SNativeWnd::ShowWindow(int cmd) {
  if (!native_)
    return;
  if (cmd == SW_HIDE) {
    native_->Hide();
    if (g_active == this)
      g_active = nullptr;
    return;
  }
  // Every command other than SW_HIDE shows the window with activation and makes it the active
  // window.
  native_->Show(/*activate=*/true);
  g_active = this;
}

bool SNativeWnd::IsWindowVisible() const {
  return native_ && native_->IsVisible();
}

int SNativeWnd::GetScaleFactor() const {
  if (native_)
    return native_->GetScaleFactor();
  const std::optional<MonitorInfo> monitor = GetPrimaryMonitor();
  // Before creation the primary monitor's factor is used, or 1 without a display.
  return monitor ? monitor->scale_factor : 1;
}

int SNativeWnd::GetDpi() const {
  // For example, a factor of 2 gives 192.
  return 96 * GetScaleFactor();
}

CRect SNativeWnd::GetWindowRect() const {
  if (!native_)
    return CRect();
  const CRect r = native_->GetBounds();
  const int f = GetScaleFactor();
  // Logical bounds are multiplied by the factor: logical (10,20,410,320) at factor 2 becomes
  // (20,40,820,640).
  return CRect(r.left * f, r.top * f, r.right * f, r.bottom * f);
}

void SNativeWnd::SetWindowPos(int x, int y, int cx, int cy, UINT flags) {
  if (!native_)
    return;
  const int f = GetScaleFactor();
  // A zero or negative size is ignored even without SWP_NOSIZE. The size rounds up: cx=301 at
  // factor 2 becomes 151 logical pixels.
  if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) {
    // Whole logical pixels that hold the device size.
    native_->Resize((cx + f - 1) / f, (cy + f - 1) / f);
  }
  if (!(flags & SWP_NOMOVE))
    native_->Move(x / f, y / f);
}

void SNativeWnd::CenterWindow(HWND reference) {
  if (!native_)
    return;
  const CRect me = GetWindowRect();
  const CRect logical_work = native_->GetWorkArea();
  const int f = GetScaleFactor();
  const CRect work(logical_work.left * f, logical_work.top * f,
                   logical_work.right * f, logical_work.bottom * f);
  CRect area;
  // A reference that is this window or is hidden is not used; when there is no work area either,
  // the window stays where it is.
  if (reference && reference != this && reference->IsWindowVisible())
    area = reference->GetWindowRect();
  else if (!work.IsRectEmpty())
    area = work;
  else
    return;
  // For example, an area 1000 wide from left 0 and a window 400 wide give x = 300; a window wider
  // than the area gets a negative offset, which is left to KeepOnWorkArea.
  const int x = area.left + (area.Width() - me.Width()) / 2;
  const int y = area.top + (area.Height() - me.Height()) / 2;
  // The window stays on the screen with its title bar and its buttons.
  const CPoint place =
      KeepOnWorkArea(CRect(x, y, x + me.Width(), y + me.Height()), work);
  SetWindowPos(place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void SNativeWnd::EnableWindow(bool enable) {
  // Only the flag is stored; the native window is not told.
  enabled_ = enable;
}

void SNativeWnd::SetWindowText(const std::string& title) {
  if (native_)
    native_->SetTitle(title);
}

void SNativeWnd::BecomeActive() {
  g_active = this;
}

}  // namespace SOUI
