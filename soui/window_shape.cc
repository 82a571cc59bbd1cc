#include "soui/window_shape.h"

#include <X11/extensions/shape.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <vector>

namespace SOUI {

cairo_region_t* OpaqueRegion(cairo_surface_t* painted, int x, int y) {
  cairo_region_t* region = gdk_cairo_region_create_from_surface(painted);
  cairo_region_translate(region, x, y);
  return region;
}

void SetWindowShape(GdkWindow* window, const cairo_region_t* region) {
  if (!window || !GDK_IS_X11_WINDOW(window))
    return;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const Window xid = GDK_WINDOW_XID(window);
  if (!region) {
    XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  // The shape goes to the X window itself, in device pixels like the
  // painting (the toolkit keeps it; GDK does not know of it).
  std::vector<XRectangle> rects;
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    rects.push_back({static_cast<short>(r.x), static_cast<short>(r.y),
                     static_cast<unsigned short>(r.width),
                     static_cast<unsigned short>(r.height)});
  }
  XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

}  // namespace SOUI
