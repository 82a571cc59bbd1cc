// The toolkit on offscreen windows, without a display: resource tables and
// skins per scale, layout and painting at both scales, controls driven by
// pointer, key and wheel input, repainting only what changed, the
// translucency of what the layout leaves unpainted, the timeline and
// window messages.

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "platform/key_codes.h"
#include "soui/app.h"
#include "soui/controls.h"
#include "soui/dpi.h"
#include "soui/extended_register.h"
#include "soui/host_wnd.h"
#include "soui/image_format.h"
#include "soui/image_prefetch.h"
#include "soui/offscreen_window.h"
#include "soui/pixbuf_surface.h"
#include "soui/toolkit_test_support.h"
#include "soui/window.h"
#include "tests/support/png_bytes.h"
#include "tests/support/x_display.h"

namespace SOUI {
namespace {

constexpr uint32_t kOpaque = 0xFF000000;

// PNG file bytes written chunk by chunk, so that a test can make the kinds
// of picture that cairo never writes: palettes, grey, 16 bits, gamma.
std::string PngChunk(const std::string& type, const std::string& data) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const std::string body = type + data;
  return be32(static_cast<uint32_t>(data.size())) + body +
         be32(static_cast<uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                   static_cast<uInt>(body.size()))));
}

// A w × h PNG of `color_type` and `depth` whose samples are `sample(x, y,
// channel)` (each of `channels` per pixel, `depth` bits), with `extra`
// chunks before the pixels.
std::string HandMadePng(int w,
                        int h,
                        int depth,
                        int color_type,
                        int channels,
                        const std::function<int(int, int, int)>& sample,
                        const std::string& extra = "") {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int v = sample(x, y, c);
        if (depth == 16)
          raw.push_back(static_cast<char>(v >> 8));
        raw.push_back(static_cast<char>(v));
      }
    }
  }
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(packed_size);
  std::string ihdr;
  for (int v : {w, h})
    for (int shift : {24, 16, 8, 0})
      ihdr.push_back(static_cast<char>(v >> shift));
  ihdr += {static_cast<char>(depth), static_cast<char>(color_type), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + extra +
         PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

// The surface gdk-pixbuf makes of `bytes`; null when it does not decode.
cairo_surface_t* DecodeWithPixbuf(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool ok = gdk_pixbuf_loader_write(
                      loader, reinterpret_cast<const guchar*>(bytes.data()),
                      bytes.size(), nullptr) &&
                  gdk_pixbuf_loader_close(loader, nullptr);
  if (!ok)
    gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  cairo_surface_t* surface = pixbuf ? CreateSurfaceFromPixbuf(pixbuf) : nullptr;
  g_object_unref(loader);
  return surface;
}

// Every pixel of `a` and `b` equal (the unused byte of RGB24 aside).
void ExpectSamePixels(cairo_surface_t* a, cairo_surface_t* b) {
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  ASSERT_EQ(cairo_image_surface_get_format(a),
            cairo_image_surface_get_format(b));
  const int w = cairo_image_surface_get_width(a);
  const int h = cairo_image_surface_get_height(a);
  ASSERT_EQ(w, cairo_image_surface_get_width(b));
  ASSERT_EQ(h, cairo_image_surface_get_height(b));
  const uint32_t mask = cairo_image_surface_get_format(a) == CAIRO_FORMAT_RGB24
                            ? 0xFFFFFF
                            : 0xFFFFFFFF;
  int differing = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row_a = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(a) +
        y * cairo_image_surface_get_stride(a));
    const auto* row_b = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(b) +
        y * cairo_image_surface_get_stride(b));
    for (int x = 0; x < w; ++x)
      differing += (row_a[x] & mask) != (row_b[x] & mask);
  }
  EXPECT_EQ(0, differing);
}

class OffscreenTest : public OffscreenToolkitTest {
 protected:
  // Draws the scale-100 background into (0, 0, 20, 20) and the button's
  // pressed frame into (20, 0, 60, 20) of a new picture; the pixels at
  // (10, 10) and (40, 10).
  std::pair<uint32_t, uint32_t> DrawBackgroundAndPressedButton() {
    cairo_surface_t* target =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 20);
    cairo_t* cr = cairo_create(target);
    IRenderTarget rt(cr);
    app_->skins()
        .GetSkin("skin_bg", 100)
        ->Draw(&rt, CRect(0, 0, 20, 20), 0, 255);
    app_->skins()
        .GetSkin("skin_btn", 100)
        ->Draw(&rt, CRect(20, 0, 60, 20), kStatePushDown, 255);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    auto pixel = [&](int x, int y) {
      const unsigned char* row = cairo_image_surface_get_data(target) +
                                 y * cairo_image_surface_get_stride(target);
      return reinterpret_cast<const uint32_t*>(row)[x];
    };
    std::pair<uint32_t, uint32_t> pixels = {pixel(10, 10), pixel(40, 10)};
    cairo_surface_destroy(target);
    return pixels;
  }
  static SOffscreenWindow* Screen(SNativeWnd& wnd) {
    return dynamic_cast<SOffscreenWindow*>(wnd.GetNative());
  }
  // A left click at `pt`, the pointer arriving there first.
  static void Click(SOffscreenWindow* screen, CPoint pt) {
    screen->SendMouse(WM_MOUSEMOVE, pt);
    screen->SendMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    screen->SendMouse(WM_LBUTTONUP, pt);
  }
  // Keeps what `screen` shows as a test artifact.
  static void KeepPicture(SOffscreenWindow* screen, const std::string& name) {
    const auto png = suite_test::ArtifactDir("soui") / name;
    EXPECT_EQ(CAIRO_STATUS_SUCCESS,
              cairo_surface_write_to_png(screen->surface(), png.c_str()));
  }
};

TEST_F(OffscreenTest, ResourcesTablesAndSkins) {
  std::string bytes;
  EXPECT_TRUE(app_->GetRawBuffer("layout:xml_test", &bytes));
  EXPECT_FALSE(app_->GetRawBuffer("LAYOUT:NONE", &bytes));
  EXPECT_EQ("Test Window", app_->GetString("title"));
  uint32_t argb = 0;
  ASSERT_TRUE(app_->ParseColor("@color/white", &argb));
  EXPECT_EQ(0xFFFFFFFFu, argb);
  ASSERT_TRUE(app_->ParseColor("#385e8b", &argb));
  EXPECT_EQ(0xFF385E8Bu, argb);
  EXPECT_FALSE(app_->ParseColor("nonsense", &argb));

  const ISkinObj* btn = app_->skins().GetSkin("skin_btn", 100);
  ASSERT_TRUE(btn);
  EXPECT_EQ(3, btn->GetStates());
  EXPECT_EQ(40, btn->GetSkinSize().cx);
  EXPECT_EQ(btn, app_->skins().GetSkin("skin_btn", 200));  // falls back
  EXPECT_EQ(400, app_->skins().GetSkin("skin_bg", 100)->GetSkinSize().cx);
  EXPECT_EQ(800, app_->skins().GetSkin("skin_bg", 200)->GetSkinSize().cx);
  EXPECT_EQ(nullptr, app_->skins().GetSkin("skin_broken", 100));

  const SNamedID ids[] = {{"_name_start", 65535}};
  app_->SetNamedID(ids, 1);
  EXPECT_EQ(65535, app_->GetNamedID("_name_start"));
}

TEST_F(OffscreenTest, SkinsDecodeAtFirstUseAndDraw) {
  // Loading the skin table decodes nothing.
  EXPECT_TRUE(decoded_widths_.empty());
  // The scale-100 background and the pressed frame of the button draw
  // their own pixels on their first use.
  const auto [background, button] = DrawBackgroundAndPressedButton();
  EXPECT_EQ(kOpaque | kBackground100, background);
  EXPECT_EQ(kOpaque | kButtonFrames[2], button);
  // The scale-200 background was never decoded; each image decodes once.
  EXPECT_EQ((std::vector<int>{400, 120}), decoded_widths_);
  app_->skins().GetSkin("skin_bg", 100)->GetSkinSize();
  EXPECT_EQ(2u, decoded_widths_.size());
}

// Images decode into surfaces of premultiplied pixels, keeping an alpha
// channel only where the image has one.
TEST_F(OffscreenTest, DecodedImagesKeepTheirAlpha) {
  struct Case {
    cairo_format_t format;
    double r, g, b, a;
    uint32_t pixel;
  } cases[] = {
      {CAIRO_FORMAT_ARGB32, 1, 0, 0, 0.5, 0x80800000},
      {CAIRO_FORMAT_ARGB32, 1, 1, 1, 0, 0},
      {CAIRO_FORMAT_RGB24, 0.2, 0.4, 0.6, 1, 0xFF336699},
  };
  auto decoder = CreateImgDecoderFactory("imgdecoder-gdip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    cairo_surface_t* image = cairo_image_surface_create(c.format, 3, 2);
    cairo_t* cr = cairo_create(image);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_paint(cr);
    cairo_destroy(cr);
    const std::string png = suite_test::PngBytes(image);
    cairo_surface_destroy(image);

    cairo_surface_t* decoded = decoder->Decode(png.data(), png.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(c.format, cairo_image_surface_get_format(decoded));
    EXPECT_EQ(3, cairo_image_surface_get_width(decoded));
    EXPECT_EQ(2, cairo_image_surface_get_height(decoded));
    const unsigned char* row = cairo_image_surface_get_data(decoded) +
                               cairo_image_surface_get_stride(decoded);
    uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[2];
    if (c.format == CAIRO_FORMAT_RGB24)
      pixel |= kOpaque;  // the unused byte
    EXPECT_EQ(c.pixel, pixel);
    cairo_surface_destroy(decoded);
  }
  const char junk[] = "not an image";
  EXPECT_EQ(nullptr, decoder->Decode(junk, sizeof(junk)));
}

TEST_F(OffscreenTest, PngDecodesToThePixelsOfGdkPixbuf) {
  // Samples that cover 0, full and partial values of every channel.
  auto ramp = [](int x, int y, int c) {
    return (x * 29 + y * 7 + c * 83) % 256;
  };
  std::string palette, alphas;
  for (int i = 0; i < 16; ++i) {
    palette += {static_cast<char>(i * 16), static_cast<char>(255 - i * 16),
                static_cast<char>(i * 5)};
    alphas.push_back(static_cast<char>(i * 17));
  }
  const std::string linear_gamma = {0, 1, static_cast<char>(0x86),
                                    static_cast<char>(0xA0)};  // 100000
  const struct {
    const char* kind;
    std::string bytes;
  } cases[] = {
      {"rgba", HandMadePng(23, 9, 8, 6, 4, ramp)},
      {"rgb", HandMadePng(23, 9, 8, 2, 3, ramp)},
      {"grey", HandMadePng(23, 9, 8, 0, 1, ramp)},
      {"grey and alpha", HandMadePng(23, 9, 8, 4, 2, ramp)},
      {"palette with transparency",
       HandMadePng(
           23, 9, 8, 3, 1, [](int x, int y, int) { return (x + y) % 16; },
           PngChunk("PLTE", palette) + PngChunk("tRNS", alphas))},
      {"rgba, 16 bits", HandMadePng(23, 9, 16, 6, 4,
                                    [&](int x, int y, int c) {
                                      return ramp(x, y, c) * 256 +
                                             (x * 53 + c * 31) % 256;
                                    })},
      {"rgb, linear gamma",
       HandMadePng(23, 9, 8, 2, 3, ramp, PngChunk("gAMA", linear_gamma))},
  };
  std::unique_ptr<IImgDecoderFactory> decoder =
      CreateImgDecoderFactory("imgdecoder-gdip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    cairo_surface_t* expected = DecodeWithPixbuf(c.bytes);
    cairo_surface_t* on_ui = decoder->Decode(c.bytes.data(), c.bytes.size());
    cairo_surface_t* off_ui =
        decoder->DecodeOffThread(c.bytes.data(), c.bytes.size());
    ExpectSamePixels(expected, on_ui);
    // Every kind of PNG also decodes away from the UI thread.
    ExpectSamePixels(expected, off_ui);
    for (cairo_surface_t* s : {expected, on_ui, off_ui}) {
      if (s)
        cairo_surface_destroy(s);
    }
  }
  // Other formats decode on the UI thread only.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 7, 5);
  gdk_pixbuf_fill(pixbuf, 0x336699FF);
  gchar* bmp = nullptr;
  gsize bmp_size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &bmp, &bmp_size, "bmp", nullptr,
                                        nullptr));
  g_object_unref(pixbuf);
  EXPECT_EQ(nullptr, decoder->DecodeOffThread(bmp, bmp_size));
  cairo_surface_t* decoded = decoder->Decode(bmp, bmp_size);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(7, cairo_image_surface_get_width(decoded));
  cairo_surface_destroy(decoded);
  g_free(bmp);
  // Bytes that are no picture decode nowhere.
  const std::string broken = std::string("\x89PNG\r\n\x1a\n", 8) + "junk";
  EXPECT_EQ(nullptr, decoder->DecodeOffThread(broken.data(), broken.size()));
  EXPECT_EQ(nullptr, decoder->Decode(broken.data(), broken.size()));
}

// Bytes of `format` saved by gdk-pixbuf: a w × h picture of one colour.
std::string SavedPicture(const char* format, int w, int h) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(pixbuf, 0x336699FF);
  gchar* bytes = nullptr;
  gsize size = 0;
  std::string saved;
  if (gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, format, nullptr,
                                nullptr)) {
    saved.assign(bytes, size);
  }
  g_free(bytes);
  g_object_unref(pixbuf);
  return saved;
}

// The decoder takes PNG, JPEG, GIF and BMP, known by their signatures, and
// refuses every other format before any decoder sees it; the header sizes
// of the four come from the header alone.
TEST(ImageFormatTest, OnlyRasterFormatsBySignature) {
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
      "D\x01\x00;",
      35);
  const struct {
    const char* kind;
    std::string bytes;
    int width;  // 0: refused
    int height;
  } cases[] = {
      {"png", SavedPicture("png", 7, 5), 7, 5},
      {"jpeg", SavedPicture("jpeg", 9, 4), 9, 4},
      {"bmp", SavedPicture("bmp", 6, 3), 6, 3},
      {"gif", gif, 1, 1},
      {"svg bomb", suite_test::SvgBomb(), 0, 0},
      {"svg with a declaration",
       "<?xml version=\"1.0\"?>\n" + suite_test::SvgBomb(), 0, 0},
      {"tiff", SavedPicture("tiff", 4, 4), 0, 0},
      {"ico", SavedPicture("ico", 16, 16), 0, 0},
      {"tga", SavedPicture("tga", 4, 4), 0, 0},
      {"xpm",
       "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #000\", "
       "\"a\"};\n",
       0, 0},
      {"page", "<html>not here</html>", 0, 0},
      {"empty", "", 0, 0},
  };
  std::unique_ptr<IImgDecoderFactory> decoder =
      CreateImgDecoderFactory("imgdecoder-gdip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // (A format this gdk-pixbuf cannot save is left out.)
    if (c.bytes.empty() && std::string(c.kind) != "empty")
      continue;
    const std::optional<ImageSize> size =
        ReadImageSize(c.bytes.data(), c.bytes.size());
    cairo_surface_t* decoded = decoder->Decode(c.bytes.data(), c.bytes.size());
    if (c.width == 0) {
      EXPECT_FALSE(SniffImageFormat(c.bytes.data(), c.bytes.size()));
      EXPECT_FALSE(size);
      EXPECT_EQ(nullptr, decoded);
    } else {
      ASSERT_TRUE(size);
      EXPECT_EQ(c.width, size->width);
      EXPECT_EQ(c.height, size->height);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(c.width, cairo_image_surface_get_width(decoded));
      EXPECT_EQ(c.height, cairo_image_surface_get_height(decoded));
    }
    if (decoded)
      cairo_surface_destroy(decoded);
  }
}

// The size of a picture in a file of 62 MB is read from its first bytes:
// reading any further (such as a decoder buffering the file to its end)
// would touch the unreadable pages behind the header and crash.
TEST(ImageFormatTest, SizeReadsTheHeaderOnly) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t file = size_t{62} << 20;
  void* area =
      mmap(nullptr, file, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, area);
  ASSERT_EQ(0, mprotect(area, page, PROT_READ | PROT_WRITE));
  auto* bytes = static_cast<unsigned char*>(area);
  // A JPEG with an application segment before its frame header, and a
  // PNG.
  std::string jpeg = SavedPicture("jpeg", 2560, 1536);
  const size_t frame = jpeg.find("\xff\xc0");
  ASSERT_NE(std::string::npos, frame);
  jpeg.resize(frame + 10);
  std::string png = SavedPicture("png", 2560, 1536).substr(0, 33);
  for (const std::string& header : {jpeg, png}) {
    ASSERT_LT(header.size(), page);
    std::copy(header.begin(), header.end(), bytes);
    const std::optional<ImageSize> size = ReadImageSize(bytes, file);
    ASSERT_TRUE(size);
    EXPECT_EQ(2560, size->width);
    EXPECT_EQ(1536, size->height);
  }
  munmap(area, file);
}

TEST_F(OffscreenTest, LayoutPicturesDecodeOffTheUiThreadAheadOfTheirFirstUse) {
  pugi::xml_document layout;
  ASSERT_TRUE(app_->LoadXmlDocument(&layout, "LAYOUT:XML_TEST"));
  app_->PrefetchLayoutImages(layout.document_element(), 100);
  const auto [background, button] = DrawBackgroundAndPressedButton();
  EXPECT_EQ(0xFF333333u, background);
  EXPECT_EQ(0xFF993333u, button);
  auto off_thread_widths = [&] {
    std::lock_guard<std::mutex> hold(off_thread_.lock);
    std::vector<int> widths = off_thread_.widths;
    std::sort(widths.begin(), widths.end());
    return widths;
  };
  // The pictures of the skins the layout names, at its scale, each once
  // (the button's is named three times), none on the UI thread.
  EXPECT_EQ((std::vector<int>{120, 400}), off_thread_widths());
  EXPECT_TRUE(decoded_widths_.empty());
  {
    std::lock_guard<std::mutex> hold(off_thread_.lock);
    for (std::thread::id id : off_thread_.threads)
      EXPECT_NE(std::this_thread::get_id(), id);
  }
  // At scale 200 only the background has a picture of its own.
  app_->PrefetchLayoutImages(layout.document_element(), 200);
  EXPECT_EQ(800, app_->skins().GetSkin("skin_bg", 200)->GetSkinSize().cx);
  EXPECT_EQ((std::vector<int>{120, 400, 800}), off_thread_widths());
  EXPECT_TRUE(decoded_widths_.empty());

  // A picture that has no decode off the UI thread decodes on it at its
  // first use, once.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 7, 5);
  gdk_pixbuf_fill(pixbuf, 0x336699FF);
  gchar* bmp = nullptr;
  gsize bmp_size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &bmp, &bmp_size, "bmp", nullptr,
                                        nullptr));
  g_object_unref(pixbuf);
  auto res = std::make_unique<SResProviderMem>();
  res->Add("uidef", "xml_bmp",
           R"(<uidef><skin src="values:skin_bmp"/></uidef>)");
  res->Add("values", "skin_bmp",
           R"(<skin><imglist name="skin_bmp" src="BMP:IMG_BMP"/></skin>)");
  res->Add("BMP", "IMG_BMP", std::string(bmp, bmp_size));
  g_free(bmp);
  ASSERT_TRUE(app_->AddResProvider(std::move(res), "uidef:xml_bmp"));
  pugi::xml_document bmp_layout;
  ASSERT_TRUE(bmp_layout.load_string(
      R"(<SOUI><root><window ncSkin="skin_bmp"/></root></SOUI>)"));
  app_->PrefetchLayoutImages(bmp_layout.document_element(), 100);
  EXPECT_EQ(7, app_->skins().GetSkin("skin_bmp", 100)->GetSkinSize().cx);
  EXPECT_EQ((std::vector<int>{7}), decoded_widths_);
  EXPECT_EQ((std::vector<int>{120, 400, 800}), off_thread_widths());
}

TEST_F(OffscreenTest, LayoutAndPaintingAtBothScales) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr));
  SOffscreenWindow* screen = Screen(host);
  ASSERT_TRUE(screen);
  EXPECT_EQ(CRect(0, 0, 400, 300), CRect(0, 0, host.GetWindowRect().Width(),
                                         host.GetWindowRect().Height()));
  // The row: 40 × 20 centred in 32, 6 apart; the column centres its text
  // and fills its width with the bar.
  EXPECT_EQ(CRect(10, 16, 50, 36),
            host.FindChildByName("btn_a")->GetWindowRect());
  EXPECT_EQ(CRect(56, 10, 96, 42),
            host.FindChildByName("btn_b")->GetWindowRect());
  EXPECT_EQ(CRect(60, 100, 160, 120),
            host.FindChildByName("label")->GetWindowRect());
  EXPECT_EQ(CRect(10, 120, 210, 126),
            host.FindChildByName("bar")->GetWindowRect());
  EXPECT_FALSE(host.FindChildByName("hidden")->IsVisible());
  EXPECT_EQ(u"hello", host.FindChildByName("label")->GetWindowText());
  EXPECT_EQ(nullptr, host.FindChildByName("nothing"));
  EXPECT_TRUE(host.FindChildByName2<SProgress>("bar"));
  EXPECT_EQ(nullptr, host.FindChildByName2<SProgress>("label"));
  // The background skin of the scale and the buttons' normal frame.
  screen->PaintNow();
  EXPECT_EQ(kOpaque | kBackground100, screen->PixelAt(300, 50));
  EXPECT_EQ(kOpaque | kButtonFrames[0], screen->PixelAt(30, 26));

  // Scale 200: everything doubles; the window follows ResizeForScale.
  ResizeForScale(&host, 200, 0, 0, 400, 300);
  EXPECT_EQ(200, host.GetScale());
  EXPECT_EQ(800, host.GetWindowRect().Width());
  EXPECT_EQ(400, host.GetNormalSize().cx);  // not the user's size
  EXPECT_EQ(CRect(20, 32, 100, 72),
            host.FindChildByName("btn_a")->GetWindowRect());
  screen->PaintNow();
  EXPECT_EQ(kOpaque | kBackground200, screen->PixelAt(600, 100));
  EXPECT_EQ(kOpaque | kButtonFrames[0], screen->PixelAt(60, 52));
  KeepPicture(screen, "offscreen_layout_200.png");
  // The same scale again changes nothing.
  ResizeForScale(&host, 200, 50, 50, 10, 10);
  EXPECT_EQ(800, host.GetWindowRect().Width());
  host.DestroyWindow();
}

TEST_F(OffscreenTest, ClicksHoverAndAttributes) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr, 100, 100));
  std::vector<std::string> ups, hovers;
  host.FindChildByName("btn_b")->SubscribeEvent(
      EVT_LBUTTONUP, [&](EventArgs* e) {
        ups.push_back(e->nameFrom);
        return false;  // the event map still sees the command
      });
  host.FindChildByName("btn_a")->SubscribeEvent(EVT_MOUSE_HOVER,
                                                [&](EventArgs* e) {
                                                  hovers.push_back(e->nameFrom);
                                                  return true;
                                                });
  host.ShowWindow(SW_SHOWNORMAL);
  SOffscreenWindow* screen = Screen(host);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(RunUntil([&] { return host.has_drawn(); }));

  screen->SendMouse(WM_MOUSEMOVE, {20, 25});  // btn_a
  EXPECT_EQ("pointer", screen->cursor());
  Click(screen, {70, 20});  // btn_b
  EXPECT_EQ(std::vector<std::string>{"btn_b"}, host.commands);
  EXPECT_EQ(std::vector<std::string>{"btn_b"}, ups);
  EXPECT_EQ(std::vector<std::string>{"btn_a"}, hovers);
  // The hover animation ran on the timeline and stopped by itself; the
  // button under the pointer shows its hover frame, the other its normal
  // one.
  EXPECT_TRUE(RunUntil([&] { return !host.IsTimelineRunning(); }));
  ASSERT_TRUE(
      RunUntil([&] { return screen->GetPendingPaint().IsRectEmpty(); }));
  EXPECT_EQ(kOpaque | kButtonFrames[1], screen->PixelAt(76, 26));
  EXPECT_EQ(kOpaque | kButtonFrames[0], screen->PixelAt(30, 26));
  KeepPicture(screen, "offscreen_hover.png");

  // A press whose release never came (another window took it) leaves no
  // capture behind: the next click acts where it lands.
  screen->SendMouse(WM_LBUTTONDOWN, {20, 25}, MK_LBUTTON);  // btn_a
  Click(screen, {70, 20});
  EXPECT_EQ((std::vector<std::string>{"btn_b", "btn_b"}), host.commands);
  host.commands.resize(1);

  // A disabled button takes no click; the caption takes the rest.
  host.FindChildByName("btn_b")->EnableWindow(false);
  Click(screen, {70, 20});
  EXPECT_EQ(1u, host.commands.size());
  // Nor does a disabled window.
  host.FindChildByName("btn_b")->EnableWindow(true);
  host.EnableWindow(false);
  Click(screen, {70, 20});
  EXPECT_EQ(1u, host.commands.size());
  host.EnableWindow(true);

  // "show" after loading hides and shows.
  SWindow* label = host.FindChildByName("label");
  label->SetAttribute("show", "0", false);
  EXPECT_FALSE(label->IsVisible());
  label->SetAttribute("show", "1", false);
  EXPECT_TRUE(label->IsVisible());
  SProgress* bar = host.FindChildByName2<SProgress>("bar");
  bar->SetValue(150);
  EXPECT_EQ(100, bar->GetValue());
  bar->SetValue(-5);
  EXPECT_EQ(0, bar->GetValue());
  host.DestroyWindow();
}

// A control that notes the keys, characters and wheel turns it gets; it
// takes all but Return.
class InputProbe : public SWindow {
 public:
  bool ProcessSwndMessage(UINT msg,
                          WPARAM wp,
                          LPARAM lp,
                          LRESULT* result) override {
    if (msg != WM_KEYDOWN && msg != WM_KEYUP && msg != WM_CHAR &&
        msg != WM_MOUSEWHEEL) {
      return SWindow::ProcessSwndMessage(msg, wp, lp, result);
    }
    seen.push_back({msg, wp});
    return wp != kReturn;
  }
  static constexpr unsigned kReturn = 0x0D;
  std::vector<std::pair<UINT, WPARAM>> seen;
};

// The edit box offscreen: typing, selecting with Shift, and the clipboard
// with Ctrl+A, C, X and V, the modifiers and the clipboard coming from the
// window system; a character typed with Ctrl held types nothing.
TEST_F(OffscreenTest, EditBoxKeysAndClipboard) {
  SObjectExtendedRegister().RegisterWindows(app_.get());
  pugi::xml_document layout;
  ASSERT_TRUE(layout.load_string(
      R"(<SOUI title="Edit Window" width="300" height="80"><root>
        <edit name="first" pos="10,10" size="200,24"/>
        <edit name="second" pos="10,44" size="200,24"/>
      </root></SOUI>)"));
  SHostWnd host("");
  ASSERT_TRUE(
      host.CreateFromLayout(layout.document_element(), nullptr, 0, 0, 0, 0));
  host.ShowWindow(SW_SHOWNORMAL);
  SOffscreenWindow* screen = Screen(host);
  ASSERT_TRUE(screen);
  SWindow* first = host.FindChildByName("first");
  SWindow* second = host.FindChildByName("second");
  auto type = [&](const std::u16string& text) {
    for (char16_t c : text) {
      screen->SendKey(true, 0, c);
      screen->SendKey(false, 0);
    }
  };
  // A key pressed with `modifier` (Shift or Ctrl) held.
  auto with = [&](unsigned modifier, unsigned key, char32_t ch = 0) {
    screen->SendKey(true, modifier);
    screen->SendKey(true, key, ch);
    screen->SendKey(false, key);
    screen->SendKey(false, modifier);
  };
  constexpr unsigned kShift = platform::kKeyCodeShift;
  constexpr unsigned kCtrl = platform::kKeyCodeControl;

  Click(screen, {50, 20});
  type(u"hello world");
  EXPECT_EQ(u"hello world", first->GetWindowText());
  // Shift+Home selects to the start; Ctrl+C copies, and its 'c' types
  // nothing.
  screen->SendKey(true, platform::kKeyCodeLeft);
  with(kShift, platform::kKeyCodeHome);
  with(kCtrl, 'C', U'c');
  EXPECT_EQ("hello worl", screen->GetClipboardText());
  EXPECT_EQ(u"hello world", first->GetWindowText());
  // Without Shift, Home only moves the caret.
  screen->SendKey(true, platform::kKeyCodeHome);
  type(u">");
  EXPECT_EQ(u">hello world", first->GetWindowText());

  // Pasted into the second box; a pasted line break ends the text.
  Click(screen, {50, 54});
  with(kCtrl, 'V', U'v');
  EXPECT_EQ(u"hello worl", second->GetWindowText());
  screen->SetClipboardText("!\nnot this");
  with(kCtrl, 'V');
  EXPECT_EQ(u"hello worl!", second->GetWindowText());
  // Ctrl+A and Ctrl+X cut it all.
  with(kCtrl, 'A');
  with(kCtrl, 'X');
  EXPECT_EQ(u"", second->GetWindowText());
  EXPECT_EQ("hello worl!", screen->GetClipboardText());
  host.DestroyWindow();
}

TEST_F(OffscreenTest, KeysWheelAndCloseRequests) {
  app_->RegisterWindowClass("probe", "window",
                            [] { return std::make_unique<InputProbe>(); });
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<SOUI title="Probe" width="100" height="60">
    <root><probe name="probe" pos="0,0" size="50,60"/></root></SOUI>)"));
  TestHost host;
  ASSERT_TRUE(
      host.CreateFromLayout(doc.document_element(), nullptr, 0, 0, 0, 0));
  host.ShowWindow(SW_SHOWNORMAL);
  SOffscreenWindow* screen = Screen(host);
  auto* probe = host.FindChildByName2<InputProbe>("probe");
  ASSERT_TRUE(screen && probe);
  constexpr unsigned kReturn = InputProbe::kReturn;

  // Without a focused control the host has the keys that go down.
  screen->SendKey(true, kReturn, U'\r');
  screen->SendKey(false, kReturn);
  EXPECT_EQ(std::vector<unsigned>{kReturn}, host.host_keys);

  // The focused control has them first, with the characters they type;
  // the host has what it does not take.
  probe->SetFocus();
  screen->SendKey(true, 'A', U'a');
  screen->SendKey(false, 'A');
  screen->SendKey(true, kReturn, U'\r');
  using Seen = std::vector<std::pair<UINT, WPARAM>>;
  EXPECT_EQ((Seen{{WM_KEYDOWN, 'A'},
                  {WM_CHAR, 'a'},
                  {WM_KEYUP, 'A'},
                  {WM_KEYDOWN, kReturn},
                  {WM_CHAR, '\r'}}),
            probe->seen);
  EXPECT_EQ((std::vector<unsigned>{kReturn, kReturn}), host.host_keys);

  // The wheel turns the control under the pointer, a notch being 120.
  probe->seen.clear();
  screen->SendWheel({10, 10}, -120);
  screen->SendWheel({80, 10}, 120);  // no control there
  ASSERT_EQ(1u, probe->seen.size());
  EXPECT_EQ(static_cast<UINT>(WM_MOUSEWHEEL), probe->seen[0].first);
  EXPECT_EQ(static_cast<int16_t>(-120),
            static_cast<int16_t>(HIWORD(probe->seen[0].second)));

  // A disabled window takes no input.
  host.EnableWindow(false);
  screen->SendKey(true, kReturn, U'\r');
  screen->SendWheel({10, 10}, 120);
  EXPECT_EQ(2u, host.host_keys.size());
  EXPECT_EQ(1u, probe->seen.size());

  // A close request of the window system closes it.
  screen->RequestClose();
  EXPECT_FALSE(host.IsWindow());
}

TEST_F(OffscreenTest, ChangesRepaintOnlyTheirControls) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr, 100, 100));
  host.ShowWindow(SW_SHOWNORMAL);
  SOffscreenWindow* screen = Screen(host);
  ASSERT_TRUE(screen);
  // The whole window is painted on the loop once it shows.
  EXPECT_EQ(CRect(0, 0, 400, 300), screen->GetPendingPaint());
  ASSERT_TRUE(RunUntil([&] { return host.has_drawn(); }));
  EXPECT_TRUE(screen->GetPendingPaint().IsRectEmpty());
  // What is waiting to be painted, painted now; empty for none.
  auto take_update = [&] {
    const CRect r = screen->GetPendingPaint();
    screen->PaintNow();
    return r;
  };

  // Setting what a control already shows paints nothing.
  SProgress* bar = host.FindChildByName2<SProgress>("bar");
  SWindow* label = host.FindChildByName("label");
  bar->SetValue(bar->GetValue());
  label->SetWindowText(label->GetWindowText());
  label->SetAttribute("show", "1", false);
  label->EnableWindow(true, true);
  host.FindChildByName("btn_a")->SetAttribute("skin", "skin_btn", false);
  EXPECT_TRUE(take_update().IsRectEmpty());

  // A change repaints its own control only.
  bar->SetValue(40);
  EXPECT_EQ(bar->GetWindowRect(), take_update());
  label->SetWindowText(u"world");
  EXPECT_EQ(label->GetWindowRect(), take_update());
  host.DestroyWindow();
}

// Where the layout paints nothing, a window that shows alpha (a translucent
// one, offscreen) is transparent and any other shows the opaque
// background; what the layout paints later shows in both.
TEST_F(OffscreenTest, WhatTheLayoutLeavesUnpainted) {
  for (const bool translucent : {true, false}) {
    SCOPED_TRACE(translucent ? "translucent" : "opaque");
    pugi::xml_document doc;
    ASSERT_TRUE(app_->LoadXmlDocument(&doc, kInsetLayout));
    doc.document_element().attribute("translucent").set_value(translucent);
    SHostWnd host(kInsetLayout);
    ASSERT_TRUE(
        host.CreateFromLayout(doc.document_element(), nullptr, 100, 100, 0, 0));
    EXPECT_EQ(translucent, host.HasAlpha());
    host.ShowWindow(SW_SHOWNORMAL);
    SOffscreenWindow* screen = Screen(host);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(RunUntil([&] { return host.has_drawn(); }));
    const uint32_t margin =
        translucent ? 0u : kOpaque | kOpaqueWindowBackground;
    EXPECT_EQ(0xFF204060u, screen->PixelAt(100, 60));
    EXPECT_EQ(margin, screen->PixelAt(5, 5));
    EXPECT_EQ(margin, screen->PixelAt(190, 110));

    host.FindChildByName("late")->SetVisible(true);
    EXPECT_TRUE(RunUntil([&] { return screen->PixelAt(5, 5) == 0xFFA03020u; }));
    EXPECT_EQ(0xFF204060u, screen->PixelAt(100, 60));
    EXPECT_EQ(margin, screen->PixelAt(190, 110));
    KeepPicture(screen, translucent ? "offscreen_translucent.png"
                                    : "offscreen_opaque.png");
    host.DestroyWindow();
  }
}

struct Ticker : ITimelineHandler {
  void OnNextFrame() override { ++frames; }
  int frames = 0;
};

TEST_F(OffscreenTest, TimelineRunsOnlyWithHandlers) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr));
  Ticker a, b;
  EXPECT_FALSE(host.IsTimelineRunning());
  host.RegisterTimelineHandler(&a);
  host.RegisterTimelineHandler(&a);  // once only
  host.RegisterTimelineHandler(&b);
  EXPECT_TRUE(host.IsTimelineRunning());
  EXPECT_TRUE(RunUntil([&] { return a.frames >= 5; }));
  EXPECT_EQ(a.frames, b.frames);
  host.UnregisterTimelineHandler(&a);
  EXPECT_TRUE(host.IsTimelineRunning());
  host.UnregisterTimelineHandler(&b);
  EXPECT_FALSE(host.IsTimelineRunning());
  const int frames = a.frames;
  RunFor(100);
  EXPECT_EQ(frames, a.frames);
  host.DestroyWindow();
}

TEST_F(OffscreenTest, SendAndPostMessages) {
  auto host = std::make_unique<TestHost>();
  ASSERT_TRUE(host->Create(nullptr));
  EXPECT_EQ(7, host->SendMessage(WM_USER + 1, 1, 0));
  EXPECT_TRUE(host->PostMessage(WM_USER + 1, 2, 0));
  EXPECT_EQ(std::vector<int>{1}, host->user_messages);
  EXPECT_TRUE(RunUntil([&] { return host->user_messages.size() == 2; }));
  EXPECT_EQ((std::vector<int>{1, 2}), host->user_messages);
  // A message posted to a window that goes before it is delivered is
  // dropped.
  host->PostMessage(WM_USER + 1, 3, 0);
  host.reset();
  RunFor(50);
}

}  // namespace
}  // namespace SOUI
