// The picture formats the toolkit decodes: PNG, JPEG, GIF and BMP, the
// raster formats its layouts and fetched pictures come in. Each is known
// by its signature before any decoder sees the bytes, and its size is read
// from its header alone. Every other format is refused, whatever a decoder
// of the system would take: some (SVG with its filters) decode for a time
// that no size bounds.

#ifndef SOUI_IMAGE_FORMAT_H_
#define SOUI_IMAGE_FORMAT_H_

#include <cstddef>
#include <optional>

namespace SOUI {

enum class ImageFormat { kPng, kJpeg, kGif, kBmp };

// The format whose signature the bytes start with; nullopt for any other
// bytes.
std::optional<ImageFormat> SniffImageFormat(const void* data, size_t size);

// The gdk-pixbuf loader of `format` ("png", "jpeg", "gif", "bmp").
const char* PixbufLoaderName(ImageFormat format);

struct ImageSize {
  int width = 0;
  int height = 0;
};

// The size the header of a picture in one of the formats declares, read
// from the header's own bytes (a JPEG's segments are skipped by their
// lengths up to its frame header), never from its pixels; nullopt when the
// bytes are no such picture or its header ends early.
std::optional<ImageSize> ReadImageSize(const void* data, size_t size);

}  // namespace SOUI

#endif  // SOUI_IMAGE_FORMAT_H_
