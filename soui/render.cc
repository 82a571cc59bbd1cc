#include "soui/render.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>

#include "soui/pixbuf_surface.h"

namespace SOUI {

namespace {

class PixbufDecoder : public IImgDecoderFactory {
 public:
  cairo_surface_t* Decode(const void* data, size_t size) override {
    if (!data || size == 0)
      return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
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
  if (surface_)
    cairo_surface_destroy(surface_);
  surface_ = surface;
  return 0;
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
