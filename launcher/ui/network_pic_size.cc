#include "launcher/ui/network_pic_size.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace {

// The header is read in small pieces, so that reading stops soon after it.
constexpr size_t kProbeChunk = 4096;

void OnSizePrepared(GdkPixbufLoader* loader,
                    int width,
                    int height,
                    gpointer user) {
  static_cast<std::optional<PictureSize>*>(user)->emplace(
      PictureSize{width, height});
  // Asking for no pixels at all ends the load before the decoder allocates
  // them.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

std::optional<PictureSize> ReadPictureSize(const uint8_t* data, size_t size) {
  std::optional<PictureSize> result;
  if (!data || size == 0)
    return result;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(&OnSizePrepared),
                   &result);
  for (size_t at = 0; at < size && !result; at += kProbeChunk) {
    if (!gdk_pixbuf_loader_write(loader, data + at,
                                 std::min(kProbeChunk, size - at), nullptr)) {
      break;
    }
  }
  // A header shorter than the decoder's look-ahead is read when closing.
  gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return result;
}

bool PictureFitsBound(const uint8_t* data, size_t size) {
  std::optional<PictureSize> picture = ReadPictureSize(data, size);
  return picture && picture->width > 0 && picture->height > 0 &&
         int64_t{picture->width} * picture->height <= kMaxPicturePixels;
}
