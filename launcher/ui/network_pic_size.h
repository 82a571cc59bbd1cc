#ifndef LAUNCHER_UI_NETWORK_PIC_SIZE_H_
#define LAUNCHER_UI_NETWORK_PIC_SIZE_H_

#include <cstddef>
#include <cstdint>
#include <optional>

// The most pixels a fetched picture may have: the main window (1280 × 768)
// at scale 200, the largest it is ever drawn. A larger picture is refused
// before any of its pixels are decoded, so a small file that declares a
// huge image cannot take the launcher's memory.
inline constexpr int64_t kMaxPicturePixels = int64_t{2560} * 1536;

struct PictureSize {
  int width = 0;
  int height = 0;
};

// The size the header of an encoded picture declares, read from the
// header's bytes alone (never the rest of a large file) without decoding
// anything; nullopt when the bytes start no picture the toolkit's image
// decoder takes (PNG, JPEG, GIF, BMP: never SVG and the like).
std::optional<PictureSize> ReadPictureSize(const uint8_t* data, size_t size);

// True when the picture's header declares at most kMaxPicturePixels.
bool PictureFitsBound(const uint8_t* data, size_t size);

#endif  // LAUNCHER_UI_NETWORK_PIC_SIZE_H_
