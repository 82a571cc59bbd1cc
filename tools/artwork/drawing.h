// The drawing pieces the artwork tools share: colours, rounded boxes,
// centred text, PNG bytes and icon files of PNG images.

#ifndef TOOLS_ARTWORK_DRAWING_H_
#define TOOLS_ARTWORK_DRAWING_H_

#include <cairo.h>

#include <string>
#include <vector>

namespace artwork {

struct Rgb {
  double r, g, b;
};

// Adds the path of a box with corners rounded by `r`.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Draws `text` centred in the box (x, y, w, h), `pixel_size` pixels high.
void CenteredText(cairo_t* cr,
                  const std::string& text,
                  double x,
                  double y,
                  double w,
                  double h,
                  double pixel_size,
                  Rgb color,
                  bool bold);

// The PNG file of `surface`.
std::string PngBytes(cairo_surface_t* surface);

// An icon image: its size in pixels and its PNG file.
struct IconImage {
  int size;
  std::string png;
};

// The .ico file holding `images`.
std::string IconFile(const std::vector<IconImage>& images);

}  // namespace artwork

#endif  // TOOLS_ARTWORK_DRAWING_H_
