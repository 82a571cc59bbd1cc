#include "tests/support/png_bytes.h"

#include "tools/artwork/drawing.h"

namespace suite_test {

std::string PngBytes(cairo_surface_t* surface) {
  return artwork::PngBytes(surface);
}

}  // namespace suite_test
