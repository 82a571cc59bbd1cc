// Translucent windows on a screen without a compositing manager: such a
// screen shows no per-pixel alpha (transparent pixels would come out
// black), so the window gets an opaque visual, is cut to the part that its
// layout paints and that part is drawn over an opaque background.

#ifndef SOUI_WINDOW_SHAPE_H_
#define SOUI_WINDOW_SHAPE_H_

#include <cairo.h>

#include <cstdint>

typedef struct _GdkWindow GdkWindow;

namespace SOUI {

// What an opaque window shows where its layout paints nothing or only
// partly covers: the colour of a light desktop, as 0xAARRGGBB.
inline constexpr uint32_t kOpaqueWindowBackground = 0xFFF0F0F0;

// Cuts `window` (realized) to the part of `painted`, an ARGB image of the
// whole window in device pixels, that is at least half opaque; a null
// `painted` gives the window back its whole rectangle. Window systems
// other than X11 always composite and are left alone.
void ShapeWindowToPainted(GdkWindow* window, cairo_surface_t* painted);

}  // namespace SOUI

#endif  // SOUI_WINDOW_SHAPE_H_
