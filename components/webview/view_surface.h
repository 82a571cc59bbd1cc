#ifndef COMPONENTS_WEBVIEW_VIEW_SURFACE_H_
#define COMPONENTS_WEBVIEW_VIEW_SURFACE_H_

#include <gtk/gtk.h>

#include <functional>

#include "components/webview/mb.h"

namespace webview {

// The scale of the window system for `window` (1 when unknown).
int ViewScaleFactor(GtkWidget* window);

// The pixels of one view. The engine renders the page into the off-screen
// window's surface; this keeps a 32-bit image of it in device pixels that
// the embedding control blends into its own render target, brought up to
// date from the parts the engine damaged, and tells the paint callback
// which parts changed once a page is there. UI thread only.
class ViewSurface {
 public:
  // `window` is the view's off-screen top-level; it outlives this.
  // `page_painted` is told of every frame of a page the engine draws.
  ViewSurface(mbWebView id,
              GtkWidget* window,
              std::function<void()> page_painted);
  ~ViewSurface();
  ViewSurface(const ViewSurface&) = delete;
  ViewSurface& operator=(const ViewSurface&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool has_image() const { return image_ != nullptr; }
  // A new image of `width` × `height` device pixels, all of it stale.
  void SetSize(int width, int height);

  // The image, brought up to date; UnlockDC undoes what the caller did to
  // its state.
  cairo_t* LockDC();
  void UnlockDC();

  void OnPaintUpdated(mbPaintUpdatedCallback callback, void* param);
  // From the first page's commit on, damage is reported: what the engine
  // draws before is no page's frame.
  void OnPageCommitted() { page_committed_ = true; }

 private:
  static gboolean OnDamageThunk(GtkWidget* widget,
                                GdkEventExpose* event,
                                ViewSurface* self);
  void OnDamage(const GdkRectangle& area);

  const mbWebView id_;
  GtkWidget* const window_;
  const std::function<void()> page_painted_;
  int width_ = 0;
  int height_ = 0;
  cairo_surface_t* image_ = nullptr;
  cairo_t* image_dc_ = nullptr;
  // Parts of the image older than the engine's surface.
  cairo_region_t* stale_ = nullptr;
  bool page_committed_ = false;

  mbPaintUpdatedCallback paint_callback_ = nullptr;
  void* paint_param_ = nullptr;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_VIEW_SURFACE_H_
