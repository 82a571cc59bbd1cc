/*
 * Converts a decoded gdk-pixbuf into a cairo image surface by copying it row by row and
 * premultiplying each colour sample by its alpha, as cairo's ARGB32 format needs.
 */
#include "soui/pixbuf_surface.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

namespace SOUI {

namespace {

// `c` × `a` / 255, rounded.
inline uint32_t Premultiply(uint32_t c, uint32_t a) {
  // Adding t>>8 before the last shift stands in for division by 255: c=128, a=128 gives t=16512,
  // then (64+16512)>>8 = 64, which is 16384/255 rounded.
  const uint32_t t = c * a + 0x80;
  return ((t >> 8) + t) >> 8;
}

}  // namespace

cairo_surface_t* CreateSurfaceFromPixbuf(const GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = channels == 4;
  cairo_surface_t* surface = cairo_image_surface_create(
      alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  // On failure cairo's error surface is returned as it is, so callers must check its status.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return surface;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guchar* p = pixels + static_cast<ptrdiff_t>(y) * rowstride;
    auto* q =
        reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x, p += channels) {
      // Without alpha, 255 leaves each sample unchanged.
      const uint32_t a = alpha ? p[3] : 0xFF;
      q[x] = a << 24 | Premultiply(p[0], a) << 16 | Premultiply(p[1], a) << 8 |
             Premultiply(p[2], a);
    }
  }
  // Needed because the pixels were written directly, before cairo draws from the surface.
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace SOUI
