/*
 * Keeps a device-pixel ARGB copy of what the engine renders into an off-screen window. Damage
 * events add their scaled rectangles to a stale region, and LockDC copies only those rectangles
 * from the window's surface into the image before handing out its context. SetSize replaces the
 * image and marks all of it stale, so the next LockDC copies everything. Once a page has
 * committed, each damage also reaches the page-painted hook and the embedder's paint callback.
 */
#include "components/webview/view_surface.h"

#include <utility>

namespace webview {

int ViewScaleFactor(GtkWidget* window) {
  // A report of 0 or less becomes 1, so callers can multiply and divide by the result without
  // checking it.
  const int scale = gtk_widget_get_scale_factor(window);
  return scale > 0 ? scale : 1;
}

ViewSurface::ViewSurface(mbWebView id,
                         GtkWidget* window,
                         std::function<void()> page_painted)
    : id_(id),
      window_(window),
      page_painted_(std::move(page_painted)),
      stale_(cairo_region_create()) {
  // The damage area arrives in the window's logical pixels; OnDamage scales it to device pixels.
  g_signal_connect(window_, "damage-event", G_CALLBACK(&OnDamageThunk), this);
}

ViewSurface::~ViewSurface() {
  g_signal_handlers_disconnect_by_data(window_, this);
  if (image_dc_)
    cairo_destroy(image_dc_);
  if (image_)
    cairo_surface_destroy(image_);
  cairo_region_destroy(stale_);
}

void ViewSurface::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  if (image_dc_)
    cairo_destroy(image_dc_);
  if (image_)
    cairo_surface_destroy(image_);
  image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  image_dc_ = cairo_create(image_);
  // The whole new image is stale, so the next LockDC fills all of it from the engine's surface.
  cairo_region_destroy(stale_);
  cairo_rectangle_int_t all = {0, 0, width_, height_};
  stale_ = cairo_region_create_rectangle(&all);
}

cairo_t* ViewSurface::LockDC() {
  cairo_surface_t* source =
      gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(window_));
  // With no surface yet, or nothing stale, the image is handed out unchanged.
  if (source && !cairo_region_is_empty(stale_)) {
    cairo_t* cr = cairo_create(image_);
    // SOURCE replaces the stale pixels with the engine's, alpha included, instead of blending the
    // new pixels over the old ones.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const int count = cairo_region_num_rectangles(stale_);
    for (int i = 0; i < count; ++i) {
      cairo_rectangle_int_t rect;
      cairo_region_get_rectangle(stale_, i, &rect);
      cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    }
    cairo_clip(cr);
    const int scale = ViewScaleFactor(window_);
    // The clip was set in device pixels before scaling, and the scale then maps the logical source
    // onto them: at scale 2, source pixel (10, 5) fills image pixels 20–21 by 10–11.
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushes so that readers of the image's raw data see the copy.
    cairo_surface_flush(image_);
    cairo_region_destroy(stale_);
    stale_ = cairo_region_create();
  }
  // Pairs with the restore in UnlockDC, which undoes any state the caller changed.
  cairo_save(image_dc_);
  return image_dc_;
}

void ViewSurface::UnlockDC() {
  cairo_restore(image_dc_);
}

void ViewSurface::OnPaintUpdated(mbPaintUpdatedCallback callback, void* param) {
  paint_callback_ = callback;
  paint_param_ = param;
}

// static
gboolean ViewSurface::OnDamageThunk(GtkWidget* widget,
                                    GdkEventExpose* event,
                                    ViewSurface* self) {
  self->OnDamage(event->area);
  return FALSE;
}

void ViewSurface::OnDamage(const GdkRectangle& area) {
  const int scale = ViewScaleFactor(window_);
  // At scale 2, a damaged area of (5, 5, 10, 10) becomes (10, 10, 20, 20) in device pixels before
  // it is clipped to the image.
  cairo_rectangle_int_t rect = {area.x * scale, area.y * scale,
                                area.width * scale, area.height * scale};
  cairo_rectangle_int_t bounds = {0, 0, width_, height_};
  cairo_region_t* region = cairo_region_create_rectangle(&rect);
  cairo_region_intersect_rectangle(region, &bounds);
  if (cairo_region_is_empty(region)) {
    cairo_region_destroy(region);
    return;
  }
  // From here rect holds the clipped bounds, which are what the paint callback receives.
  cairo_region_get_extents(region, &rect);
  cairo_region_union(stale_, region);
  cairo_region_destroy(region);
  // Until a page is there, what the engine draws is no page's frame.
  if (!page_committed_)
    return;
  page_painted_();
  if (paint_callback_) {
    paint_callback_(id_, paint_param_, nullptr, rect.x, rect.y, rect.width,
                    rect.height);
  }
}

}  // namespace webview
