// Translucent windows on a screen without a compositing manager: such a
// screen shows no per-pixel alpha (transparent pixels would come out
// black), so the window gets an opaque visual, its painting goes over an
// opaque background, and the window is cut to the part that its painting
// covers at least half (as on a layered window, the rest lets the desktop
// and the pointer through).

#ifndef SOUI_WINDOW_SHAPE_H_
#define SOUI_WINDOW_SHAPE_H_

#include <cairo.h>

#include <cstdint>

typedef struct _GdkWindow GdkWindow;

namespace SOUI {

// What an opaque window shows where its layout paints nothing or only
// partly covers: the colour of a light desktop, as 0xAARRGGBB.
inline constexpr uint32_t kOpaqueWindowBackground = 0xFFF0F0F0;

// The part of `painted` (an ARGB image) that is at least half opaque,
// moved by `x`, `y`. The caller owns the region.
cairo_region_t* OpaqueRegion(cairo_surface_t* painted, int x, int y);

// Cuts `window` (realized) to `region`, in device pixels; null gives the
// window back its whole rectangle. Window systems other than X11 always
// composite and are left alone.
void SetWindowShape(GdkWindow* window, const cairo_region_t* region);

}  // namespace SOUI

#endif  // SOUI_WINDOW_SHAPE_H_
