/*
 * Draws onto cairo contexts and packages the results. Rounded-box paths and centred Pango text go
 * onto a surface. PngBytes turns a finished surface into PNG bytes in memory, and IconFile wraps
 * several such PNGs into one .ico file. The functions keep no state between calls.
 */
#include "tools/artwork/drawing.h"

#include <math.h>
#include <pango/pangocairo.h>
#include <stdint.h>

namespace artwork {

void RoundedRect(cairo_t* cr,
                 double x,
                 double y,
                 double w,
                 double h,
                 double r) {
  // A new sub-path keeps the box from being joined by a line to any current point. The four
  // quarter arcs run clockwise from the top-right corner, and cairo adds the straight edges
  // between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void CenteredText(cairo_t* cr,
                  const std::string& text,
                  double x,
                  double y,
                  double w,
                  double h,
                  double pixel_size,
                  Rgb color,
                  bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Noto Sans CJK SC");
  pango_font_description_set_weight(
      font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, pixel_size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  cairo_set_source_rgb(cr, color.r, color.g, color.b);
  // Centres the layout's pixel box: in a box at x=0 with w=100, text 40 wide starts at 30.
  cairo_move_to(cr, x + (w - tw) / 2, y + (h - th) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

std::string PngBytes(cairo_surface_t* surface) {
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        // Cairo calls this for each written piece; every piece is appended to the string passed as
        // closure.
        static_cast<std::string*>(closure)->append(
            reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  return png;
}

std::string IconFile(const std::vector<IconImage>& images) {
  std::string ico;
  auto u16 = [&](unsigned v) {
    ico.push_back(static_cast<char>(v & 0xFF));
    ico.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u16(0);  // reserved
  u16(1);  // icon
  u16(static_cast<unsigned>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image. With two images,
  // the first PNG sits at 6+32=38.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const IconImage& image : images) {
    // Width and height take one byte each, so a size of 256 wraps to 0, which the ICO format reads
    // as 256.
    ico.push_back(static_cast<char>(image.size));
    ico.push_back(static_cast<char>(image.size));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    u16(1);   // planes
    u16(32);  // bits per pixel
    u32(static_cast<uint32_t>(image.png.size()));
    u32(offset);
    offset += static_cast<uint32_t>(image.png.size());
  }
  for (const IconImage& image : images)
    ico += image.png;
  return ico;
}

}  // namespace artwork
