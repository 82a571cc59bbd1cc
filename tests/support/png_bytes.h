#ifndef TESTS_SUPPORT_PNG_BYTES_H_
#define TESTS_SUPPORT_PNG_BYTES_H_

#include <cairo.h>

#include <string>

namespace suite_test {

// The PNG file bytes of `surface`, as a resource table holds a picture.
std::string PngBytes(cairo_surface_t* surface);

// An SVG of 12 KB that declares 2560 x 1536 and blurs 200 shapes: decoded,
// it would keep a thread busy for minutes.
std::string SvgBomb();

}  // namespace suite_test

#endif  // TESTS_SUPPORT_PNG_BYTES_H_
