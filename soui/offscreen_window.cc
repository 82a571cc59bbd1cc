/*
 * Implements a native window with no display: it paints into a cairo ARGB32 image surface and
 * takes input from calls such as SendMouse and SendKey. Invalidate collects damage in a cairo
 * region and, while the window is visible, schedules a single idle source that runs PaintNow.
 * PaintNow clips to the damage and asks the delegate to paint. Position, pointer and modifier
 * state are only recorded, against a fixed screen size, and PixelAt and GetPendingPaint let
 * callers inspect the result.
 */
#include "soui/offscreen_window.h"

#include <cairo.h>
#include <glib.h>

#include "platform/key_codes.h"

namespace SOUI {

namespace {

// The clipboard of the screen that offscreen windows stand on.
std::string& Clipboard() {
  // Never freed, and shared by every offscreen window, so text set through one window reads back
  // from any other.
  static auto* text = new std::string();  // lives to the process's end
  return *text;
}

// The screen the windows stand on, in logical pixels.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// Painting comes after layout (G_PRIORITY_HIGH_IDLE), as a display's
// redraw does.
constexpr int kPaintPriority = G_PRIORITY_HIGH_IDLE + 20;

}  // namespace

SOffscreenWindow::SOffscreenWindow(INativeWindowDelegate* delegate,
                                   const NativeWindowParams& params)
    : delegate_(delegate),
      translucent_(params.translucent),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0)),
      pending_(cairo_region_create()) {}

SOffscreenWindow::~SOffscreenWindow() {
  // A scheduled paint holds `this` as plain data, so it must be removed before the window goes.
  if (paint_source_)
    g_source_remove(paint_source_);
  cairo_region_destroy(pending_);
  cairo_surface_destroy(surface_);
}

uint32_t SOffscreenWindow::PixelAt(int x, int y) const {
  // Coordinates outside the window give 0, a fully transparent pixel.
  if (x < 0 || y < 0 || x >= size_.cx || y >= size_.cy)
    return 0;
  // Flushing makes cairo's pending drawing visible in the raw data; each pixel is one
  // native-endian 32-bit premultiplied ARGB word.
  cairo_surface_flush(surface_);
  const unsigned char* row = cairo_image_surface_get_data(surface_) +
                             y * cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<const uint32_t*>(row)[x];
}

CRect SOffscreenWindow::GetPendingPaint() const {
  cairo_rectangle_int_t r;
  // This is only the bounding box of the damage; an empty region reads as an empty rectangle.
  cairo_region_get_extents(pending_, &r);
  return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

void SOffscreenWindow::PaintNow() {
  // A direct call cancels the scheduled paint so the same damage is not painted twice.
  if (paint_source_) {
    g_source_remove(paint_source_);
    paint_source_ = 0;
  }
  if (cairo_region_is_empty(pending_))
    return;
  // What the painting itself invalidates waits for the next turn.
  cairo_region_t* area = pending_;
  // Swapping in a fresh region sends any invalidation made by OnNativePaint into pending_ for a
  // later paint instead of losing it.
  pending_ = cairo_region_create();
  cairo_t* cr = cairo_create(surface_);
  for (int i = 0; i < cairo_region_num_rectangles(area); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(area, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr);
  cairo_region_destroy(area);
  delegate_->OnNativePaint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

void SOffscreenWindow::SendMouse(UINT msg, CPoint pt, WPARAM keys) {
  pointer_ = pt;
  delegate_->OnNativeMouse(msg, pt, keys);
}

void SOffscreenWindow::SendMouseLeave() {
  delegate_->OnNativeMouseLeave();
}

void SOffscreenWindow::SendWheel(CPoint pt, int delta, WPARAM keys) {
  pointer_ = pt;
  delegate_->OnNativeWheel(pt, delta, keys);
}

void SOffscreenWindow::SendKey(bool down, unsigned key, char32_t ch) {
  const WPARAM flag = key == platform::kKeyCodeShift     ? MK_SHIFT
                      : key == platform::kKeyCodeControl ? MK_CONTROL
                                                         : 0;
  // Only Shift and Control change modifiers_: the flag is set on key down and cleared on key up,
  // and other keys leave it as it is.
  modifiers_ = down ? modifiers_ | flag : modifiers_ & ~flag;
  delegate_->OnNativeKey(down, key, ch);
}

std::string SOffscreenWindow::GetClipboardText() const {
  return Clipboard();
}

void SOffscreenWindow::SetClipboardText(const std::string& text) {
  Clipboard() = text;
}

void SOffscreenWindow::RequestClose() {
  delegate_->OnNativeCloseRequest();
}

void SOffscreenWindow::Show(bool activate) {
  if (visible_)
    return;
  visible_ = true;
  // Showing a hidden window repaints all of it; showing a visible window does nothing.
  Invalidate(CRect(0, 0, size_.cx, size_.cy));
}

void SOffscreenWindow::Hide() {
  // Hiding stops new paints from being scheduled, but damage keeps collecting and a paint already
  // scheduled still runs.
  visible_ = false;
}

CRect SOffscreenWindow::GetBounds() const {
  return CRect(origin_.x, origin_.y, origin_.x + size_.cx,
               origin_.y + size_.cy);
}

void SOffscreenWindow::Move(int x, int y) {
  origin_ = {x, y};
}

void SOffscreenWindow::Resize(int width, int height) {
  // A resize to the same size keeps the surface and its pixels.
  if (width == size_.cx && height == size_.cy)
    return;
  size_ = {width, height};
  cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Old damage is discarded because its coordinates refer to the old surface; the whole new
  // surface is then invalidated.
  cairo_region_destroy(pending_);
  pending_ = cairo_region_create();
  Invalidate(CRect(0, 0, width, height));
  delegate_->OnNativeSizeChanged(size_);
}

CRect SOffscreenWindow::GetWorkArea() const {
  return CRect(0, 0, kScreenWidth, kScreenHeight);
}

CPoint SOffscreenWindow::GetPointerPosition() const {
  return {origin_.x + pointer_.x, origin_.y + pointer_.y};
}

void SOffscreenWindow::Invalidate(const CRect& rect) {
  const CRect inside = rect.Intersect(CRect(0, 0, size_.cx, size_.cy));
  // Damage is clipped to the surface: (-10,-10,50,50) on a 100×100 window stores (0,0,50,50), and
  // damage wholly outside is dropped.
  if (inside.IsRectEmpty())
    return;
  const cairo_rectangle_int_t r = {inside.left, inside.top, inside.Width(),
                                   inside.Height()};
  cairo_region_union_rectangle(pending_, &r);
  if (visible_)
    SchedulePaint();
}

void SOffscreenWindow::SchedulePaint() {
  if (paint_source_)
    return;
  paint_source_ = g_idle_add_full(
      kPaintPriority,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SOffscreenWindow*>(data);
        // Cleared before PaintNow so that PaintNow does not remove the source that is running;
        // returning G_SOURCE_REMOVE then ends it.
        self->paint_source_ = 0;
        self->PaintNow();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

}  // namespace SOUI
