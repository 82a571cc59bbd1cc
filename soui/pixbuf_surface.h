// Decoded images as cairo image surfaces, made without a display.

#ifndef SOUI_PIXBUF_SURFACE_H_
#define SOUI_PIXBUF_SURFACE_H_

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _cairo_surface cairo_surface_t;

namespace SOUI {

// A new image surface with the pixels of `pixbuf` (8 bits a sample): ARGB32
// with premultiplied alpha, or RGB24 for an image without alpha. The
// caller owns it.
cairo_surface_t* CreateSurfaceFromPixbuf(const GdkPixbuf* pixbuf);

}  // namespace SOUI

#endif  // SOUI_PIXBUF_SURFACE_H_
