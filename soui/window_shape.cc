#include "soui/window_shape.h"

#include <X11/extensions/shape.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <vector>

namespace SOUI {

void ShapeWindowToPainted(GdkWindow* window, cairo_surface_t* painted) {
  if (!window || !GDK_IS_X11_WINDOW(window))
    return;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const Window xid = GDK_WINDOW_XID(window);
  if (!painted) {
    XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  // The shape goes to the X window directly, in device pixels like the
  // painting.
  cairo_region_t* region = gdk_cairo_region_create_from_surface(painted);
  std::vector<XRectangle> rects;
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    rects.push_back({static_cast<short>(r.x), static_cast<short>(r.y),
                     static_cast<unsigned short>(r.width),
                     static_cast<unsigned short>(r.height)});
  }
  cairo_region_destroy(region);
  XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

}  // namespace SOUI
