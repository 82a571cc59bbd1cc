// The renderer: bitmaps decoded by the image decoder (PNG straight into
// the surface, JPEG, GIF and BMP through gdk-pixbuf; no other format, see
// image_format.h) into cairo image
// surfaces, and the render target that windows paint into (a cairo context
// in device pixels).

#ifndef SOUI_RENDER_H_
#define SOUI_RENDER_H_

#include <cairo.h>

#include <memory>
#include <string>

#include "soui/swnd_types.h"

namespace SOUI {

// Decodes image bytes (PNG, JPEG, GIF, BMP) into premultiplied ARGB
// pixels.
class IImgDecoderFactory {
 public:
  virtual ~IImgDecoderFactory() = default;
  // A new image surface, or null when the bytes do not decode or are of
  // another format. Safe on any thread.
  virtual cairo_surface_t* Decode(const void* data, size_t size) = 0;
  // The same pixels as Decode() by a path that is safe on any thread, or
  // null when the decoder has none for these bytes (Decode() on the UI
  // thread then has the last word).
  virtual cairo_surface_t* DecodeOffThread(const void* data, size_t size) {
    return nullptr;
  }
};

// The decoder named "imgdecoder-gdip", or null for any other name. PNG
// decodes straight into the surface; JPEG, GIF and BMP go through
// gdk-pixbuf's loader of that format.
std::unique_ptr<IImgDecoderFactory> CreateImgDecoderFactory(
    const std::string& name);

class IBitmap {
 public:
  explicit IBitmap(IImgDecoderFactory* decoder) : decoder_(decoder) {}
  IBitmap(const IBitmap&) = delete;
  IBitmap& operator=(const IBitmap&) = delete;
  ~IBitmap();

  // Decodes `size` bytes; 0 on success, a negative value when they do not
  // decode.
  int LoadFromMemory(const void* data, size_t size);
  // Takes ownership of an already decoded `surface` (not null).
  void Adopt(cairo_surface_t* surface);
  int Width() const;
  int Height() const;
  cairo_surface_t* surface() const { return surface_; }

 private:
  IImgDecoderFactory* decoder_;
  cairo_surface_t* surface_ = nullptr;
};

// Makes bitmaps; holds the image decoder.
class IRenderFactory {
 public:
  IRenderFactory() = default;
  IRenderFactory(const IRenderFactory&) = delete;
  IRenderFactory& operator=(const IRenderFactory&) = delete;

  void SetImgDecoderFactory(std::shared_ptr<IImgDecoderFactory> decoder) {
    decoder_ = std::move(decoder);
  }
  IImgDecoderFactory* GetImgDecoderFactory() const { return decoder_.get(); }
  // The decoder, for work that may outlive this factory (a decode left
  // running when its control goes).
  std::shared_ptr<IImgDecoderFactory> ShareImgDecoderFactory() const {
    return decoder_;
  }
  // A new, empty bitmap; null without an image decoder.
  std::shared_ptr<IBitmap> CreateBitmap();

 private:
  std::shared_ptr<IImgDecoderFactory> decoder_;
};

// The cairo render factory, or null when cairo cannot draw.
std::shared_ptr<IRenderFactory> CreateRenderFactory();

// What a window paints into: a cairo context whose unit is one device
// pixel, clipped to the area being repainted.
class IRenderTarget {
 public:
  explicit IRenderTarget(cairo_t* cr) : cr_(cr) {}
  cairo_t* GetCairo() const { return cr_; }
  // The area being repainted, in device pixels.
  CRect GetClipBox() const;
  // Draws `src` (a part of `bitmap`) stretched into `dst`, with `alpha`
  // (0..255).
  void DrawBitmap(const CRect& dst,
                  cairo_surface_t* bitmap,
                  const CRect& src,
                  int alpha,
                  bool tile = false);
  void FillRect(const CRect& rect, uint32_t argb);

 private:
  cairo_t* cr_;
};

}  // namespace SOUI

#endif  // SOUI_RENDER_H_
