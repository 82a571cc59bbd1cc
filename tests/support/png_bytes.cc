/*
 * Picture helpers for tests: PngBytes forwards to the artwork tool's encoder, and SvgBomb builds a
 * small SVG whose 200 full-canvas rectangles each carry a 400-pixel Gaussian blur.
 */
#include "tests/support/png_bytes.h"

#include "tools/artwork/drawing.h"

namespace suite_test {

std::string PngBytes(cairo_surface_t* surface) {
  return artwork::PngBytes(surface);
}

std::string SvgBomb() {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2560\" "
      "height=\"1536\"><defs><filter id=\"b\"><feGaussianBlur "
      "stdDeviation=\"400\"/></filter></defs>\n";
  for (int i = 0; i < 200; ++i) {
    svg += "<rect x=\"" + std::to_string(i * 12) +
           "\" y=\"0\" width=\"2560\" height=\"1536\" filter=\"url(#b)\"/>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace suite_test
