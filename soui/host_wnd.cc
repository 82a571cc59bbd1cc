/*
 * Hosts a tree of controls in one native window. It builds the tree from layout XML and routes
 * mouse, wheel and key callbacks to controls by hit testing, capture and focus. It paints the tree
 * with cairo and runs per-control timers, frame timelines and tips on the GLib main loop. Layout
 * units become device pixels through the layout scale, in percent; native coordinates are
 * multiplied by the GDK scale factor. Hover, capture and focus are raw pointers cleared by
 * OnWindowGone and OnDestroy, and calls that may destroy the host are followed by a weak-pointer
 * check.
 */
#include "soui/host_wnd.h"

#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "soui/app.h"
#include "soui/tip_layout.h"
#include "soui/window.h"

namespace SOUI {

namespace {

// Tips: the pointer's rest before one shows, and its distance below the
// pointer in layout units.
constexpr guint kTipDelayMs = 500;
// At layout scale 200 the tip sits 40 device pixels below the pointer.
constexpr int kTipOffset = 20;

}  // namespace

SHostWnd::SHostWnd(std::string layout_res_id)
    : layout_res_id_(std::move(layout_res_id)) {}

// GLib sources carry this pointer as data, so each one is removed before the object goes.
SHostWnd::~SHostWnd() {
  HideTip();
  if (frame_source_)
    g_source_remove(frame_source_);
  for (auto& [key, source] : swnd_timers_)
    g_source_remove(source);
  swnd_timers_.clear();
  // Controls go before the native window.
  root_.reset();
}

HWND SHostWnd::Create(HWND owner, int x, int y, int cx, int cy) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  SApplication* app = SApplication::getSingletonPtr();
  pugi::xml_document doc;
  if (!app || !app->LoadXmlDocument(&doc, layout_res_id_))
    return nullptr;
  // Images are prefetched at the scale set so far.
  app->PrefetchLayoutImages(doc.document_element(), scale_);
  return CreateFromLayout(doc.document_element(), owner, x, y, cx, cy);
}

HWND SHostWnd::CreateFromLayout(const pugi::xml_node& soui,
                                HWND owner,
                                int x,
                                int y,
                                int cx,
                                int cy) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  SApplication* app = SApplication::getSingletonPtr();
  // A host makes its native window only once; a second call returns null.
  if (!app || native_)
    return nullptr;
  // A missing width or height reads as 0.
  design_size_ = {soui.attribute("width").as_int(0),
                  soui.attribute("height").as_int(0)};
  translucent_ = soui.attribute("translucent").as_bool(false);
  const bool app_window = soui.attribute("appWnd").as_bool(false);
  CreateNative(
      owner,
      {.translucent = translucent_, .app_window = app_window, .tip = is_tip_});
  SetWindowText(app->ResolveString(soui.attribute("title").as_string()));

  root_ = std::make_unique<SWindow>();
  root_->set_host(this);
  alive_.insert(root_.get());
  root_->InitFromXml(soui.child("root"));

  // Size: the given one, else the layout's design size at the scale.
  if (cx <= 0 || cy <= 0) {
    // Example: a 200 by 100 design at scale 150 gives 300 by 150. If either given size is not
    // positive, both are replaced.
    cx = design_size_.cx * scale_ / 100;
    cy = design_size_.cy * scale_ / 100;
  }
  SetWindowPos(x, y, cx, cy, SWP_NOZORDER);
  normal_size_ = {cx, cy};
  Layout();
  // Controls get their create notice after the first layout, so they already have their
  // rectangles.
  root_->DispatchCreate();
  return this;
}

SWindow* SHostWnd::FindChildByName(const std::string& name) const {
  if (!root_)
    return nullptr;
  if (root_->GetName() == name)
    return root_.get();
  return root_->FindChildByName(name);
}

void SHostWnd::RegisterTimelineHandler(ITimelineHandler* handler) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Each handler is registered only once. The first one starts the frame timer, which stops itself
  // when the list empties or the host goes.
  if (std::find(timeline_.begin(), timeline_.end(), handler) != timeline_.end())
    return;
  timeline_.push_back(handler);
  if (frame_source_)
    return;
  frame_source_ = g_timeout_add(
      kFrameIntervalMs,
      [](gpointer self) -> gboolean {
        auto* host = static_cast<SHostWnd*>(self);
        // OnFrame may destroy the host, so the weak pointer is checked before any member is read.
        base::WeakPtr<SNativeWnd> alive = host->GetWeakPtr();
        host->OnFrame();
        if (!alive.get())
          return G_SOURCE_REMOVE;
        if (host->timeline_.empty()) {
          host->frame_source_ = 0;
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      this);
}

void SHostWnd::UnregisterTimelineHandler(ITimelineHandler* handler) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  timeline_.erase(std::remove(timeline_.begin(), timeline_.end(), handler),
                  timeline_.end());
  if (timeline_.empty() && frame_source_) {
    g_source_remove(frame_source_);
    frame_source_ = 0;
  }
}

void SHostWnd::OnFrame() {
  base::WeakPtr<SNativeWnd> alive = GetWeakPtr();
  // The loop runs over a copy. A handler registered during the frame waits for the next one, and
  // one removed meanwhile is skipped.
  std::vector<ITimelineHandler*> handlers = timeline_;
  for (ITimelineHandler* handler : handlers) {
    // Handlers may unregister others (or end the window) while we run.
    if (!alive.get())
      return;
    if (std::find(timeline_.begin(), timeline_.end(), handler) !=
        timeline_.end()) {
      handler->OnNextFrame();
    }
  }
}

void SHostWnd::SetScale(int scale) {
  if (scale == scale_)
    return;
  scale_ = scale;
  if (root_)
    root_->OnScaleChanged(scale);
  Layout();
  // The 65536-unit square covers the whole window at any size.
  InvalidateRect(CRect(0, 0, 1 << 16, 1 << 16));
}

void SHostWnd::OnNativeScaleFactorChanged() {
  // A scale change of the monitor reaches the window as WM_DPICHANGED with
  // the window's place as the suggested rectangle.
  const int dpi = GetDpi();
  CRect suggested = GetWindowRect();
  SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
              reinterpret_cast<LPARAM>(&suggested));
}

void SHostWnd::Layout() {
  // The flag is cleared first, so a relayout requested while laying out is scheduled anew.
  relayout_pending_ = false;
  if (!root_ || !native_)
    return;
  const CRect rect = SNativeWnd::GetWindowRect();
  // The root always fills the whole window from the origin.
  root_->Move(CRect(0, 0, rect.Width(), rect.Height()));
}

void SHostWnd::RequestRelayout() {
  if (relayout_pending_ || !native_)
    return;
  relayout_pending_ = true;
  // Several attribute changes lay out once.
  base::WeakPtr<SNativeWnd> weak = GetWeakPtr();
  // The heap copy of the weak pointer is freed by the destroy notify, whether or not the idle ran.
  auto* holder = new base::WeakPtr<SNativeWnd>(weak);
  // High idle priority runs the layout before GTK's redraw, which has a lower priority.
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<base::WeakPtr<SNativeWnd>*>(data);
        if (auto* host = static_cast<SHostWnd*>(w->get())) {
          // Controls that move repaint themselves.
          if (host->relayout_pending_)
            host->Layout();
        }
        return G_SOURCE_REMOVE;
      },
      holder,
      [](gpointer data) {
        delete static_cast<base::WeakPtr<SNativeWnd>*>(data);
      });
}

void SHostWnd::InvalidateRect(const CRect& rect) {
  if (!native_)
    return;
  // Controls work in device pixels and GTK in logical ones, so the rectangle is divided by the
  // factor, rounding outward. Example: at factor 2, (3, 3, 7, 7) becomes (1, 1, 4, 4).
  const int f = GetScaleFactor();
  native_->Invalidate(CRect(rect.left / f, rect.top / f,
                            (rect.right + f - 1) / f,
                            (rect.bottom + f - 1) / f));
}

void SHostWnd::OnNativePaint(cairo_t* cr) {
  Draw(cr);
}

void SHostWnd::Draw(cairo_t* cr) {
  // A pending relayout is done before painting, so the frame shows the current layout.
  if (relayout_pending_)
    Layout();
  cairo_save(cr);
  // One unit = one device pixel.
  const double f = GetScaleFactor();
  cairo_scale(cr, 1 / f, 1 / f);
  // What the layout does not paint is transparent where the screen shows
  // alpha, else the opaque background (never black).
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetBackgroundSource(cr);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (root_) {
    IRenderTarget rt(cr);
    root_->Draw(&rt);
  }
  cairo_restore(cr);
  has_drawn_ = true;
}

void SHostWnd::SetBackgroundSource(cairo_t* cr) const {
  if (HasAlpha()) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    return;
  }
  // The colour is packed as 0xRRGGBB, and each byte becomes a channel from 0 to 1.
  const uint32_t c = kOpaqueWindowBackground;
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0,
                       ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

void SHostWnd::OnNativeSizeChanged(CSize size) {
  // Native sizes are logical; times the factor, they compare with the root's device rectangle.
  // Sizes the program set itself leave normal_size_ unchanged.
  const int f = GetScaleFactor();
  if (!resizing_by_program_)
    normal_size_ = {size.cx * f, size.cy * f};
  if (root_ && (root_->GetWindowRect().Width() != size.cx * f ||
                root_->GetWindowRect().Height() != size.cy * f)) {
    Layout();
  }
}

SWindow* SHostWnd::HitTest(SWindow* wnd, CPoint pt) const {
  const auto& children = wnd->children();
  // Children are tried last to first, so the one drawn on top wins. Descendants are tried before
  // their parent, even outside its rectangle. Invisible subtrees are skipped, and
  // message-transparent controls pass the point on.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    SWindow* child = it->get();
    if (!child->IsVisible())
      continue;
    const bool inside = child->GetHitRect().PtInRect(pt);
    // Containers may hold controls outside their own place.
    if (SWindow* found = HitTest(child, pt))
      return found;
    if (inside && !child->IsMsgTransparent())
      return child;
  }
  return nullptr;
}

void SHostWnd::SetHover(SWindow* swnd) {
  if (swnd == hover_)
    return;
  // The old control's leave handler may change the hover or destroy the host. The new control gets
  // WM_MOUSEHOVER only if it is still alive and still the hover.
  base::WeakPtr<SNativeWnd> alive = GetWeakPtr();
  SWindow* old = hover_;
  hover_ = swnd;
  if (old && IsSwndAlive(old))
    old->SSendMessage(WM_MOUSELEAVE);
  if (!alive.get())
    return;
  if (swnd && IsSwndAlive(swnd) && hover_ == swnd)
    swnd->SSendMessage(WM_MOUSEHOVER);
  if (alive.get())
    UpdateCursorAndTip(hover_);
}

void SHostWnd::UpdateCursor(SWindow* swnd, CPoint pt) {
  if (!native_)
    return;
  const std::string name = swnd ? swnd->GetCursorName(pt) : std::string();
  if (name == cursor_name_)
    return;
  cursor_name_ = name;
  native_->SetCursor(name);
}

void SHostWnd::UpdateCursorAndTip(SWindow* swnd) {
  // A tip shows after the pointer rests on its control for a while.
  HideTip();
  if (!native_ || !swnd || swnd->tooltip().empty())
    return;
  tip_timer_ = g_timeout_add(
      kTipDelayMs,
      [](gpointer self) -> gboolean {
        static_cast<SHostWnd*>(self)->ShowTip();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SHostWnd::ShowTip() {
  // The timer is one-shot, so its id is cleared before anything else.
  tip_timer_ = 0;
  if (!native_ || !hover_ || hover_->tooltip().empty())
    return;
  pugi::xml_document doc;
  BuildTipLayout(&doc, base::UTF16ToUTF8(hover_->tooltip()));
  // The tip is a host of its own, with no layout resource, built from the generated XML at the
  // owner's layout scale.
  auto tip = std::make_unique<SHostWnd>("");
  tip->SetScale(scale_);
  tip->is_tip_ = true;
  if (!tip->CreateFromLayout(doc.document_element(), this, 0, 0, 0, 0))
    return;
  // The tip fits its text and shows below the pointer.
  const CSize text = tip->FindChildByName(kTipTextName)->GetDesiredSize();
  const CPoint pointer = native_->GetPointerPosition();
  const int f = GetScaleFactor();
  // The pointer is in logical screen pixels. Example: at factor 2 and scale 100, pointer (300,
  // 200) puts the tip at (600, 420).
  tip->SetWindowPos(pointer.x * f, pointer.y * f + kTipOffset * scale_ / 100,
                    text.cx + 2 * kTipPaddingX * scale_ / 100,
                    text.cy + 2 * kTipPaddingY * scale_ / 100, SWP_NOZORDER);
  // Deferred, so the root is laid out at the tip's final size.
  tip->RequestRelayout();
  tip->native_->Show(/*activate=*/false);
  tip_ = std::move(tip);
}

void SHostWnd::HideTip() {
  if (tip_timer_) {
    g_source_remove(tip_timer_);
    tip_timer_ = 0;
  }
  tip_.reset();
}

void SHostWnd::RouteMouse(UINT msg, CPoint pt, WPARAM keys) {
  if (!root_)
    return;
  const bool press =
      msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  // A press while no other button is held starts anew: a capture left from
  // an earlier press whose release went to another window (a modal window
  // that opened meanwhile takes it) is dropped, so the press acts on the
  // control under the press point.
  const WPARAM pressed_flag = msg == WM_LBUTTONDOWN   ? MK_LBUTTON
                              : msg == WM_RBUTTONDOWN ? MK_RBUTTON
                                                      : MK_MBUTTON;
  // Example: a left press whose keys hold only MK_LBUTTON drops the capture; with MK_RBUTTON also
  // held, the capture stays.
  if (press &&
      !(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON) & ~pressed_flag)) {
    capture_ = nullptr;
  }
  SWindow* target = capture_;
  if (!target) {
    target = HitTest(root_.get(), pt);
    // A point on no control goes to the root.
    if (!target)
      target = root_.get();
  }
  // While a control holds the capture the hover is frozen; the root counts as no hover.
  if (msg == WM_MOUSEMOVE && !capture_)
    SetHover(target == root_.get() ? nullptr : target);
  // SetHover may have sent messages that removed the target from the tree.
  if (!IsSwndAlive(target))
    return;
  if (msg == WM_MOUSEMOVE)
    UpdateCursor(target, pt);
  // Disabled controls still get moves, which update the cursor, but no presses or releases.
  if (target->IsDisabled(true) && msg != WM_MOUSEMOVE)
    return;
  // Presses keep the control that took them until the release.
  if (press) {
    HideTip();
    capture_ = target;
  }
  const bool release =
      msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
  base::WeakPtr<SNativeWnd> alive = GetWeakPtr();
  // The handler may destroy the host, for example when a click closes a dialog.
  target->SSendMessage(msg, keys, MAKELPARAM(pt.x, pt.y));
  if (!alive.get())
    return;
  // After a release, the hover is recomputed from the release point because it was frozen during
  // the capture.
  if (release) {
    capture_ = nullptr;
    if (root_) {
      SWindow* under = HitTest(root_.get(), pt);
      SetHover(under);
    }
  }
}

void SHostWnd::OnNativeMouse(UINT msg, CPoint pt, WPARAM keys) {
  // Button messages ask for activation even while the host is disabled.
  if (msg != WM_MOUSEMOVE)
    BecomeActive();
  if (!enabled_)
    return;
  RouteMouse(msg, pt, keys);
}

void SHostWnd::OnNativeMouseLeave() {
  // While a control holds the capture, leaving the window keeps the hover until the release.
  if (!capture_)
    SetHover(nullptr);
}

void SHostWnd::OnNativeWheel(CPoint pt, int delta, WPARAM keys) {
  if (!enabled_ || !root_)
    return;
  if (SWindow* target = HitTest(root_.get(), pt)) {
    // The delta goes into the high word as a signed 16-bit value. Example: -120 becomes 0xFF88. A
    // point on no control is dropped.
    WPARAM wp =
        keys | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
    target->SSendMessage(WM_MOUSEWHEEL, wp, MAKELPARAM(pt.x, pt.y));
  }
}

void SHostWnd::OnNativeKey(bool down, unsigned key, char32_t ch) {
  if (!enabled_)
    return;
  base::WeakPtr<SNativeWnd> alive = GetWeakPtr();
  if (SWindow* focus = focus_) {
    bool handled = false;
    // Bit 30 set marks a release, as in Win32 key messages.
    LPARAM flags = down ? 0 : (1 << 30);
    if (key) {
      focus->SSendMessage(down ? WM_KEYDOWN : WM_KEYUP, key, flags, &handled);
      if (!alive.get())
        return;
    }
    // WM_CHAR goes only on press, and only if the key handler left focus on the same control.
    if (down && ch && focus_ == focus) {
      bool char_handled = false;
      focus->SSendMessage(WM_CHAR, ch, 0, &char_handled);
      handled |= char_handled;
      if (!alive.get())
        return;
    }
    if (handled)
      return;
  }
  // Presses that no focused control handled fall to the host.
  if (down && key)
    OnHostKeyDown(key);
}

void SHostWnd::OnNativeCloseRequest() {
  // A close request of the window system is WM_CLOSE; the window decides.
  SendMessage(WM_CLOSE);
}

void SHostWnd::BeginMoveDrag() {
  SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

bool SHostWnd::OnWindowGone(SWindow* swnd) {
  // Every pointer to the leaving control is cleared and its timers removed, so nothing reaches it
  // later.
  alive_.erase(swnd);
  if (hover_ == swnd)
    hover_ = nullptr;
  if (capture_ == swnd)
    capture_ = nullptr;
  if (focus_ == swnd)
    focus_ = nullptr;
  for (auto it = swnd_timers_.begin(); it != swnd_timers_.end();) {
    if (it->first.first == swnd) {
      g_source_remove(it->second);
      it = swnd_timers_.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

bool SHostWnd::IsSwndAlive(SWindow* swnd) const {
  if (!swnd)
    return false;
  if (swnd == root_.get())
    return true;
  // Controls are alive while their host holds them in its tree.
  std::vector<SWindow*> stack{root_.get()};
  while (!stack.empty()) {
    SWindow* w = stack.back();
    stack.pop_back();
    if (!w)
      continue;
    if (w == swnd)
      return true;
    for (auto& child : w->children())
      stack.push_back(child.get());
  }
  return false;
}

bool SHostWnd::SetSwndTimer(SWindow* swnd, char id, UINT elapse_ms) {
  // Replaces any timer with the same control and id. The timer repeats until it is killed, and its
  // data is freed by the destroy notify when the source is removed.
  KillSwndTimer(swnd, id);
  struct Timer {
    SHostWnd* host;
    SWindow* swnd;
    char id;
  };
  auto* timer = new Timer{this, swnd, id};
  guint source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, elapse_ms,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Timer*>(data);
        t->swnd->SSendMessage(UM_SWND_TIMER, static_cast<WPARAM>(t->id), 0);
        return G_SOURCE_CONTINUE;
      },
      timer, [](gpointer data) { delete static_cast<Timer*>(data); });
  // Timers are keyed by control and id, so one control may run several timers with distinct ids.
  swnd_timers_[{swnd, id}] = source;
  return true;
}

void SHostWnd::KillSwndTimer(SWindow* swnd, char id) {
  auto it = swnd_timers_.find({swnd, id});
  if (it == swnd_timers_.end())
    return;
  g_source_remove(it->second);
  swnd_timers_.erase(it);
}

void SHostWnd::SetFocusSwnd(SWindow* swnd) {
  if (focus_ == swnd)
    return;
  SWindow* old = focus_;
  focus_ = swnd;
  // The old control loses focus before the new one gains it; both repaint afterwards.
  if (old)
    old->SSendMessage(WM_KILLFOCUS);
  if (swnd)
    swnd->SSendMessage(WM_SETFOCUS);
  if (old)
    old->Invalidate();
  if (swnd)
    swnd->Invalidate();
}

void SHostWnd::SetCaptureSwnd(SWindow* swnd) {
  capture_ = swnd;
}

LRESULT SHostWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    // The host's teardown handles WM_DESTROY, and the message does not reach the base procedure.
    OnDestroy();
    return 0;
  }
  return SNativeWnd::DefWindowProc(msg, wp, lp);
}

void SHostWnd::DefWindowProcDestroy() {
  OnDestroy();
}

// Stops every GLib source, tells the controls the window is going, and clears hover, capture,
// focus and the tip. The tree itself stays until the destructor.
void SHostWnd::OnDestroy() {
  if (frame_source_) {
    g_source_remove(frame_source_);
    frame_source_ = 0;
  }
  timeline_.clear();
  if (root_)
    root_->DispatchDestroy();
  for (auto& [key, source] : swnd_timers_)
    g_source_remove(source);
  swnd_timers_.clear();
  hover_ = capture_ = focus_ = nullptr;
  HideTip();
}

IUiResources* SHostWnd::GetUiResources() const {
  return SApplication::getSingletonPtr();
}

int LayoutScaleOf(HWND wnd) {
  const auto* host = dynamic_cast<const SHostWnd*>(wnd);
  // Windows that are not hosts use 100, the unscaled layout.
  return host ? host->GetScale() : 100;
}

}  // namespace SOUI
