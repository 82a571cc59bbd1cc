#include "soui/image_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace SOUI {

namespace {

constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};

bool StartsWith(const unsigned char* data,
                size_t size,
                const void* prefix,
                size_t length) {
  return size >= length && memcmp(data, prefix, length) == 0;
}

uint32_t Be16(const unsigned char* p) {
  return (uint32_t{p[0]} << 8) | p[1];
}
uint32_t Be32(const unsigned char* p) {
  return (Be16(p) << 16) | Be16(p + 2);
}
uint32_t Le16(const unsigned char* p) {
  return (uint32_t{p[1]} << 8) | p[0];
}
uint32_t Le32(const unsigned char* p) {
  return (Le16(p + 2) << 16) | Le16(p);
}

std::optional<ImageSize> Size(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
    return std::nullopt;
  return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// The frame header (SOF0..SOF15 but DHT, JPG and DAC) declares the size;
// the segments before it are skipped by their lengths.
std::optional<ImageSize> JpegSize(const unsigned char* data, size_t size) {
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF)
      return std::nullopt;
    const unsigned char marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // Markers without a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA)  // end, or scan before a frame
      return std::nullopt;
    const size_t length = Be16(data + at + 2);
    if (length < 2)
      return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                       marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > size)
        return std::nullopt;
      return Size(Be16(data + at + 7), Be16(data + at + 5));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<ImageSize> BmpSize(const unsigned char* data, size_t size) {
  // The info header follows the 14-byte file header; the old 12-byte one
  // holds 16-bit sizes.
  if (size < 18)
    return std::nullopt;
  const uint32_t header = Le32(data + 14);
  if (header == 12) {
    if (size < 22)
      return std::nullopt;
    return Size(Le16(data + 18), Le16(data + 20));
  }
  if (header < 16 || size < 26)
    return std::nullopt;
  // A negative height is a picture stored top-down.
  const int64_t height = static_cast<int32_t>(Le32(data + 22));
  return Size(static_cast<int32_t>(Le32(data + 18)), std::llabs(height));
}

}  // namespace

std::optional<ImageFormat> SniffImageFormat(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!bytes)
    return std::nullopt;
  if (StartsWith(bytes, size, kPng, sizeof(kPng)))
    return ImageFormat::kPng;
  if (StartsWith(bytes, size, kJpeg, sizeof(kJpeg)))
    return ImageFormat::kJpeg;
  if (StartsWith(bytes, size, "GIF87a", 6) ||
      StartsWith(bytes, size, "GIF89a", 6)) {
    return ImageFormat::kGif;
  }
  if (StartsWith(bytes, size, "BM", 2))
    return ImageFormat::kBmp;
  return std::nullopt;
}

const char* PixbufLoaderName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng:
      return "png";
    case ImageFormat::kJpeg:
      return "jpeg";
    case ImageFormat::kGif:
      return "gif";
    case ImageFormat::kBmp:
      return "bmp";
  }
  return "";
}

std::optional<ImageSize> ReadImageSize(const void* data, size_t size) {
  const std::optional<ImageFormat> format = SniffImageFormat(data, size);
  if (!format)
    return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(data);
  switch (*format) {
    case ImageFormat::kPng:
      // The first chunk is IHDR: its length, its type, width, height.
      if (size < 24 || memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
      return Size(Be32(bytes + 16), Be32(bytes + 20));
    case ImageFormat::kJpeg:
      return JpegSize(bytes, size);
    case ImageFormat::kGif:
      // The logical screen that every frame is drawn in.
      if (size < 10)
        return std::nullopt;
      return Size(Le16(bytes + 6), Le16(bytes + 8));
    case ImageFormat::kBmp:
      return BmpSize(bytes, size);
  }
  return std::nullopt;
}

}  // namespace SOUI
