/*
 * Reads the size a picture's header declares through the toolkit and checks it against the pixel
 * bound.
 */
#include "launcher/ui/network_pic_size.h"

#include "soui/image_format.h"

std::optional<PictureSize> ReadPictureSize(const uint8_t* data, size_t size) {
  const std::optional<SOUI::ImageSize> image =
      SOUI::ReadImageSize(data, data ? size : 0);
  if (!image)
    return std::nullopt;
  return PictureSize{image->width, image->height};
}

bool PictureFitsBound(const uint8_t* data, size_t size) {
  std::optional<PictureSize> picture = ReadPictureSize(data, size);
  // The product is taken in 64 bits: 50000 × 50000 would overflow int. Zero sides are refused.
  return picture && picture->width > 0 && picture->height > 0 &&
         int64_t{picture->width} * picture->height <= kMaxPicturePixels;
}
