#include "soui/render.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "soui/image_format.h"
#include "soui/pixbuf_surface.h"

namespace SOUI {

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P',  'N',  'G',
                                           '\r', '\n', 0x1A, '\n'};

// Feeds cairo's PNG reader from memory.
struct PngSource {
  const unsigned char* next;
  size_t left;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (length > source->left)
    return CAIRO_STATUS_READ_ERROR;
  memcpy(out, source->next, length);
  source->next += length;
  source->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

// PNG bytes decoded by cairo straight into a premultiplied image surface:
// the pixels gdk-pixbuf gives, without its intermediate picture and the
// copy out of it. Null for other bytes, and for a PNG that cairo would
// decode into another pixel format than the one gdk-pixbuf gives.
cairo_surface_t* DecodePng(const void* data, size_t size) {
  if (size < sizeof(kPngSignature) ||
      memcmp(data, kPngSignature, sizeof(kPngSignature)) != 0) {
    return nullptr;
  }
  PngSource source{static_cast<const unsigned char*>(data), size};
  cairo_surface_t* surface =
      cairo_image_surface_create_from_png_stream(&ReadPng, &source);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

class PixbufDecoder : public IImgDecoderFactory {
 public:
  cairo_surface_t* DecodeOffThread(const void* data, size_t size) override {
    return data ? DecodePng(data, size) : nullptr;
  }

  cairo_surface_t* Decode(const void* data, size_t size) override {
    // Only the formats of image_format.h, each by its own loader: bytes of
    // any other format never reach a decoder that would take them.
    const std::optional<ImageFormat> format = SniffImageFormat(data, size);
    if (!format)
      return nullptr;
    if (cairo_surface_t* png = DecodePng(data, size))
      return png;
    GError* error = nullptr;
    GdkPixbufLoader* loader =
        gdk_pixbuf_loader_new_with_type(PixbufLoaderName(*format), &error);
    if (!loader) {
      if (error)
        g_error_free(error);
      return nullptr;
    }
    bool ok = gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data),
                                      size, &error) &&
              gdk_pixbuf_loader_close(loader, &error);
    if (!ok) {
      if (error)
        g_error_free(error);
      // A loader that failed to write must still be closed.
      gdk_pixbuf_loader_close(loader, nullptr);
      g_object_unref(loader);
      return nullptr;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    cairo_surface_t* surface = nullptr;
    // The pixels convert straight into an image surface (ARGB32, or RGB24
    // for an image without alpha), with no copy painted in between.
    if (pixbuf)
      surface = CreateSurfaceFromPixbuf(pixbuf);
    g_object_unref(loader);
    return surface;
  }
};

}  // namespace

std::unique_ptr<IImgDecoderFactory> CreateImgDecoderFactory(
    const std::string& name) {
  if (name != "imgdecoder-gdip")
    return nullptr;
  return std::make_unique<PixbufDecoder>();
}

IBitmap::~IBitmap() {
  if (surface_)
    cairo_surface_destroy(surface_);
}

int IBitmap::LoadFromMemory(const void* data, size_t size) {
  if (!decoder_)
    return -1;
  cairo_surface_t* surface = decoder_->Decode(data, size);
  if (!surface)
    return -1;
  Adopt(surface);
  return 0;
}

void IBitmap::Adopt(cairo_surface_t* surface) {
  if (surface_)
    cairo_surface_destroy(surface_);
  surface_ = surface;
}

int IBitmap::Width() const {
  return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}

int IBitmap::Height() const {
  return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

std::shared_ptr<IBitmap> IRenderFactory::CreateBitmap() {
  if (!decoder_)
    return nullptr;
  return std::make_shared<IBitmap>(decoder_.get());
}

std::shared_ptr<IRenderFactory> CreateRenderFactory() {
  cairo_surface_t* probe =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  const bool ok = cairo_surface_status(probe) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(probe);
  if (!ok)
    return nullptr;
  return std::make_shared<IRenderFactory>();
}

CRect IRenderTarget::GetClipBox() const {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  return CRect(
      static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
      static_cast<int>(std::ceil(x2)), static_cast<int>(std::ceil(y2)));
}

void IRenderTarget::DrawBitmap(const CRect& dst,
                               cairo_surface_t* bitmap,
                               const CRect& src,
                               int alpha,
                               bool tile) {
  if (!bitmap || dst.IsRectEmpty() || src.IsRectEmpty() || alpha <= 0)
    return;
  cairo_save(cr_);
  cairo_rectangle(cr_, dst.left, dst.top, dst.Width(), dst.Height());
  cairo_clip(cr_);
  // A part of its own, so that filtering never reaches the neighbouring
  // frames of a skin.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(
      bitmap, src.left, src.top, src.Width(), src.Height());
  if (tile) {
    cairo_set_source_surface(cr_, part, dst.left, dst.top);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_REPEAT);
  } else {
    cairo_translate(cr_, dst.left, dst.top);
    cairo_scale(cr_, static_cast<double>(dst.Width()) / src.Width(),
                static_cast<double>(dst.Height()) / src.Height());
    cairo_set_source_surface(cr_, part, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  }
  cairo_paint_with_alpha(cr_, alpha / 255.0);
  cairo_surface_destroy(part);
  cairo_restore(cr_);
}

void IRenderTarget::FillRect(const CRect& rect, uint32_t argb) {
  cairo_save(cr_);
  cairo_set_source_rgba(cr_, ((argb >> 16) & 0xFF) / 255.0,
                        ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
  cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

}  // namespace SOUI
