// The toolkit under a private X server: layout, skins per scale, controls
// and events driven by real pointer and key input, the timeline, posted
// window messages, and message boxes answered as a user does while posted
// tasks keep running.

#include <cairo.h>
#include <gtk/gtk.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "base/at_exit.h"
#include "base/bind.h"
#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "platform/message_box.h"
#include "soui/app.h"
#include "soui/controls.h"
#include "soui/dpi.h"
#include "soui/host_wnd.h"
#include "soui/image_prefetch.h"
#include "soui/modal_loop.h"
#include "soui/window.h"
#include "tests/support/png_bytes.h"
#include "tests/support/x_display.h"

namespace SOUI {
namespace {

// A PNG of `frames` frames of w × h, each filled with its own grey.
std::string MakePng(int w, int h, int frames) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * frames, h);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < frames; ++i) {
    cairo_set_source_rgb(cr, 0.2 + 0.2 * i, 0.2, 0.2);
    cairo_rectangle(cr, i * w, 0, w, h);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  std::string png = suite_test::PngBytes(s);
  cairo_surface_destroy(s);
  return png;
}

constexpr char kUiDef[] = R"(<uidef>
  <font face="微软雅黑" size="12"/>
  <string src="values:string"/>
  <color src="values:color"/>
  <skin src="values:skin"/>
  <style><class name="normalbtn" colorText="#385e8b" cursor="hand"/></style>
  <objattr><imgbtn class="normalbtn"/></objattr>
</uidef>)";

constexpr char kLayout[] = R"(<SOUI name="testWindow" title="@string/title"
    width="400" height="300" translucent="1" appWnd="1">
  <root>
    <caption size="-2,-2" colorBkgnd="#204060">
      <window name="bg" pos="0,0" size="400,300" skin="skin_bg" msgTransparent="1"/>
      <hbox name="row" pos="10,10" size="-1,32" interval="6" gravity="center">
        <imgbtn name="btn_a" size="40,20" skin="skin_btn" tip="A"/>
        <imgbtn name="btn_b" size="40,32" skin="skin_btn" animate="1"/>
      </hbox>
      <vbox name="col" pos="10,100" size="200,100" gravity="center">
        <text name="label" size="100,20" colorText="@color/white">hello</text>
        <progress name="bar" size="-2,6" min="0" max="100" bkgndSkin="skin_btn" posSkin="skin_btn"/>
      </vbox>
      <window name="hidden" pos="300,200" size="20,20" show="0"/>
    </caption>
  </root>
</SOUI>)";

// A translucent window that paints only a panel inset by 20 on each side.
constexpr char kInsetLayout[] = R"(<SOUI title="Inset Window" width="200"
    height="120" translucent="1">
  <root>
    <window name="face" pos="20,20" size="160,80" colorBkgnd="#204060"/>
    <window name="late" pos="0,0" size="20,20" colorBkgnd="#A03020" show="0"/>
  </root>
</SOUI>)";

class TestHost : public SHostWnd {
 public:
  TestHost() : SHostWnd("LAYOUT:XML_TEST") {}
  bool OnEvent(EventArgs* event) override {
    if (event->GetID() == EVT_CMD)
      commands.push_back(event->nameFrom);
    return false;
  }
  bool ProcessWindowMessage(HWND,
                            UINT msg,
                            WPARAM wp,
                            LPARAM lp,
                            LRESULT& result) override {
    if (msg == WM_USER + 1) {
      user_messages.push_back(static_cast<int>(wp));
      result = 7;
      return true;
    }
    return false;
  }
  std::vector<std::string> commands;
  std::vector<int> user_messages;
};

// Pictures decoded off the UI thread: their widths and the threads.
struct OffThreadDecodes {
  std::mutex lock;
  std::vector<int> widths;
  std::vector<std::thread::id> threads;
};

// The image decoder, noting the width of every image it decodes on the UI
// thread, and of those it decodes elsewhere when `off_thread` is given.
class CountingDecoder : public IImgDecoderFactory {
 public:
  explicit CountingDecoder(std::vector<int>* widths,
                           OffThreadDecodes* off_thread = nullptr)
      : inner_(CreateImgDecoderFactory("imgdecoder-gdip")),
        widths_(widths),
        off_thread_(off_thread) {}
  cairo_surface_t* Decode(const void* data, size_t size) override {
    cairo_surface_t* s = inner_->Decode(data, size);
    if (s)
      widths_->push_back(cairo_image_surface_get_width(s));
    return s;
  }
  cairo_surface_t* DecodeOffThread(const void* data, size_t size) override {
    if (!off_thread_)
      return nullptr;
    cairo_surface_t* s = inner_->DecodeOffThread(data, size);
    std::lock_guard<std::mutex> hold(off_thread_->lock);
    if (s)
      off_thread_->widths.push_back(cairo_image_surface_get_width(s));
    off_thread_->threads.push_back(std::this_thread::get_id());
    return s;
  }

 private:
  std::unique_ptr<IImgDecoderFactory> inner_;
  std::vector<int>* widths_;
  OffThreadDecodes* off_thread_;
};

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
  cairo_surface_t* surface =
      pixbuf ? gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr)
             : nullptr;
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

class SouiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new suite_test::XDisplay();
    ASSERT_TRUE(display_->Start(1920, 1080));
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(display_);
    render_ = CreateRenderFactory();
    render_->SetImgDecoderFactory(
        std::make_shared<CountingDecoder>(&decoded_widths_, &off_thread_));
    app_ = std::make_unique<SApplication>(render_, "/tmp", "TEST_HOST", reg_);
    auto res = std::make_unique<SResProviderMem>();
    res->Add("uidef", "xml_init", kUiDef);
    res->Add("values", "string",
             "<string><title value=\"Test Window\"/></string>");
    res->Add("values", "color",
             "<color><white value=\"rgb(255,255,255)\"/></color>");
    res->Add("values", "skin", R"(<skin>
      <imglist name="skin_btn" src="PNG:IMG_BTN" states="3"/>
      <imglist name="skin_bg" src="png:img_bg" scale="100"/>
      <imglist name="skin_bg" src="PNG:IMG_BG2" scale="200"/>
      <imglist name="skin_broken" src="PNG:NOT_THERE"/>
    </skin>)");
    res->Add("PNG", "IMG_BTN", MakePng(40, 32, 3));
    res->Add("PNG", "IMG_BG", MakePng(400, 300, 1));
    res->Add("PNG", "IMG_BG2", MakePng(800, 600, 1));
    res->Add("LAYOUT", "XML_TEST", kLayout);
    res->Add("LAYOUT", "XML_INSET", kInsetLayout);
    ASSERT_TRUE(app_->AddResProvider(std::move(res), "uidef:xml_init"));
  }
  void TearDown() override { app_.reset(); }

  // Runs the loop for `ms` milliseconds.
  void RunFor(int ms) {
    base::RunLoop run_loop;
    loop_.task_runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                                         base::TimeDelta::FromMilliseconds(ms));
    run_loop.Run();
  }
  // Runs the loop until `done` or 10 s.
  bool RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i)
      RunFor(25);
    return done();
  }

  static suite_test::XDisplay* display_;
  std::vector<int> decoded_widths_;
  OffThreadDecodes off_thread_;
  base::ShadowingAtExitManager at_exit_;
  base::MessageLoopForUI loop_;
  SObjectDefaultRegister reg_;
  std::shared_ptr<IRenderFactory> render_;
  std::unique_ptr<SApplication> app_;
};

suite_test::XDisplay* SouiTest::display_ = nullptr;

TEST_F(SouiTest, ResourcesTablesAndSkins) {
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

TEST_F(SouiTest, SkinsDecodeAtFirstUseAndDraw) {
  // Loading the skin table decodes nothing.
  EXPECT_TRUE(decoded_widths_.empty());
  cairo_surface_t* target =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 20);
  cairo_t* cr = cairo_create(target);
  IRenderTarget rt(cr);
  // The scale-100 background and the pressed frame of the button draw
  // their own pixels on their first use.
  app_->skins().GetSkin("skin_bg", 100)->Draw(&rt, CRect(0, 0, 20, 20), 0, 255);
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
  // 0.2 grey is 51 per channel; the third frame has a red of 0.6 (153).
  EXPECT_EQ(0xFF333333u, pixel(10, 10));
  EXPECT_EQ(0xFF993333u, pixel(40, 10));
  cairo_surface_destroy(target);
  // The scale-200 background was never decoded; each image decodes once.
  EXPECT_EQ((std::vector<int>{400, 120}), decoded_widths_);
  app_->skins().GetSkin("skin_bg", 100)->GetSkinSize();
  EXPECT_EQ(2u, decoded_widths_.size());
}

TEST_F(SouiTest, PngDecodesToThePixelsOfGdkPixbuf) {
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

TEST_F(SouiTest, LayoutPicturesDecodeOffTheUiThreadAheadOfTheirFirstUse) {
  pugi::xml_document layout;
  ASSERT_TRUE(app_->LoadXmlDocument(&layout, "LAYOUT:XML_TEST"));
  app_->PrefetchLayoutImages(layout.document_element(), 100);
  cairo_surface_t* target =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 20);
  cairo_t* cr = cairo_create(target);
  IRenderTarget rt(cr);
  app_->skins().GetSkin("skin_bg", 100)->Draw(&rt, CRect(0, 0, 20, 20), 0, 255);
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
  EXPECT_EQ(0xFF333333u, pixel(10, 10));
  EXPECT_EQ(0xFF993333u, pixel(40, 10));
  cairo_surface_destroy(target);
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

TEST_F(SouiTest, LayoutAtBothScales) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr));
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

  // Scale 200: everything doubles; the window follows ResizeForScale.
  ResizeForScale(&host, 200, 0, 0, 400, 300);
  RunFor(50);
  EXPECT_EQ(200, host.GetScale());
  EXPECT_EQ(800, host.GetWindowRect().Width());
  EXPECT_EQ(400, host.GetNormalSize().cx);  // not the user's size
  EXPECT_EQ(CRect(20, 32, 100, 72),
            host.FindChildByName("btn_a")->GetWindowRect());
  // The same scale again changes nothing.
  ResizeForScale(&host, 200, 50, 50, 10, 10);
  EXPECT_EQ(800, host.GetWindowRect().Width());
  host.DestroyWindow();
}

TEST_F(SouiTest, ClicksHoverAndAttributes) {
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
  const std::string id = suite_test::WaitForWindow("Test Window");
  ASSERT_FALSE(id.empty());
  RunFor(200);

  std::thread hands([&] {
    suite_test::MoveInWindow(id, 20, 25);   // btn_a
    suite_test::ClickInWindow(id, 70, 20);  // btn_b
  });
  EXPECT_TRUE(RunUntil([&] { return !host.commands.empty(); }));
  hands.join();
  EXPECT_EQ(std::vector<std::string>{"btn_b"}, host.commands);
  EXPECT_EQ(std::vector<std::string>{"btn_b"}, ups);
  EXPECT_EQ(std::vector<std::string>{"btn_a"}, hovers);
  // The hover animation ran on the timeline and stopped by itself.
  EXPECT_TRUE(RunUntil([&] { return !host.IsTimelineRunning(); }));

  // A disabled button takes no click; the caption takes the rest.
  host.FindChildByName("btn_b")->EnableWindow(false);
  std::thread again([&] { suite_test::ClickInWindow(id, 70, 20); });
  RunFor(500);
  again.join();
  EXPECT_EQ(1u, host.commands.size());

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
  suite_test::Screenshot(std::filesystem::path(SUITE_TEST_DIR) /
                         "artifacts/soui_test_window.png");
  host.DestroyWindow();
}

TEST_F(SouiTest, ChangesRepaintOnlyTheirControls) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr, 100, 100));
  host.ShowWindow(SW_SHOWNORMAL);
  ASSERT_FALSE(suite_test::WaitForWindow("Test Window").empty());
  RunFor(300);
  GdkWindow* gdk_window = gtk_widget_get_window(host.GetWidget());
  ASSERT_TRUE(gdk_window);
  // What is waiting to be painted (and no longer waits); empty for none.
  auto take_update = [&] {
    cairo_rectangle_int_t r = {0, 0, 0, 0};
    if (cairo_region_t* region = gdk_window_get_update_area(gdk_window)) {
      cairo_region_get_extents(region, &r);
      cairo_region_destroy(region);
    }
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
  };
  take_update();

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

// A screen without a compositing manager shows no alpha: a translucent
// window there shows the opaque background where its layout paints
// nothing, never black.
TEST_F(SouiTest, TranslucentWindowWithoutCompositorIsNeverBlack) {
  ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));
  // A light desktop behind the window.
  GtkWidget* desktop = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(desktop), "Desktop");
  gtk_window_set_decorated(GTK_WINDOW(desktop), FALSE);
  gtk_widget_set_app_paintable(desktop, TRUE);
  gtk_window_move(GTK_WINDOW(desktop), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(desktop), 600, 400);
  g_signal_connect(desktop, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr) {
                     cairo_set_source_rgb(cr, 0xC0 / 255.0, 0xD0 / 255.0,
                                          0xE0 / 255.0);
                     cairo_paint(cr);
                     return TRUE;
                   }),
                   nullptr);
  gtk_widget_show(desktop);

  SHostWnd host("LAYOUT:XML_INSET");
  ASSERT_TRUE(host.Create(nullptr, 100, 100));
  host.ShowWindow(SW_SHOWNORMAL);
  const std::string id = suite_test::WaitForWindow("Inset Window");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(RunUntil([&] { return host.has_drawn(); }));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(suite_test::WindowGeometry(id, &x, &y, &w, &h));
  const auto png = suite_test::ArtifactDir("soui") / "translucent_window.png";
  // Screenshots until the face, the margin's corner and its far corner
  // show the expected colours.
  auto shows = [&](long face, long margin, long corner) {
    long seen[3] = {-1, -1, -1};
    const base::TimeTicks deadline =
        base::TimeTicks::Now() + base::TimeDelta::FromSeconds(20);
    while (base::TimeTicks::Now() < deadline) {
      RunFor(50);
      if (!suite_test::Screenshot(png))
        continue;
      seen[0] = suite_test::PixelAt(png, x + 100, y + 60);
      seen[1] = suite_test::PixelAt(png, x + 5, y + 5);
      seen[2] = suite_test::PixelAt(png, x + 190, y + 110);
      if (seen[0] == face && seen[1] == margin && seen[2] == corner)
        return true;
    }
    ADD_FAILURE() << std::hex << "face " << seen[0] << ", margin " << seen[1]
                  << ", corner " << seen[2];
    return false;
  };
  // The face is painted and the margin around it shows the opaque
  // background.
  const long background = kOpaqueWindowBackground & 0xFFFFFF;
  EXPECT_TRUE(shows(0x204060, background, background));
  // What the layout paints later shows too.
  host.FindChildByName("late")->SetVisible(true);
  EXPECT_TRUE(shows(0x204060, 0xA03020, background));
  host.DestroyWindow();
  gtk_widget_destroy(desktop);
}

struct Ticker : ITimelineHandler {
  void OnNextFrame() override { ++frames; }
  int frames = 0;
};

TEST_F(SouiTest, TimelineRunsOnlyWithHandlers) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr));
  Ticker a, b;
  EXPECT_FALSE(host.IsTimelineRunning());
  host.RegisterTimelineHandler(&a);
  host.RegisterTimelineHandler(&a);  // once only
  host.RegisterTimelineHandler(&b);
  EXPECT_TRUE(host.IsTimelineRunning());
  RunFor(200);
  EXPECT_GE(a.frames, 5);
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

TEST_F(SouiTest, SendAndPostMessages) {
  auto host = std::make_unique<TestHost>();
  ASSERT_TRUE(host->Create(nullptr));
  EXPECT_EQ(7, host->SendMessage(WM_USER + 1, 1, 0));
  EXPECT_TRUE(host->PostMessage(WM_USER + 1, 2, 0));
  EXPECT_EQ(std::vector<int>{1}, host->user_messages);
  RunFor(50);
  EXPECT_EQ((std::vector<int>{1, 2}), host->user_messages);
  // A message posted to a window that goes before it is delivered is
  // dropped.
  host->PostMessage(WM_USER + 1, 3, 0);
  host.reset();
  RunFor(50);
}

// Presses `key` in the message box titled `caption` once it shows.
std::thread AnswerBox(const std::string& caption,
                      const std::string& key,
                      std::atomic<bool>* seen) {
  return std::thread([caption, key, seen] {
    const std::string id = suite_test::WaitForWindow(caption);
    if (id.empty())
      return;
    *seen = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    suite_test::PressKey(id, key);
  });
}

TEST_F(SouiTest, MessageBoxAnswersAndKeepsTasksRunning) {
  struct Case {
    unsigned type;
    const char* key;
    int result;
  } cases[] = {
      {platform::MB_OKCANCEL, "Return", platform::IDOK},
      {platform::MB_OKCANCEL, "Escape", platform::IDCANCEL},
      {platform::MB_OK, "Escape", platform::IDOK},
      {platform::MB_YESNO | platform::MB_DEFBUTTON2, "Return", platform::IDNO},
  };
  base::Thread worker("worker");
  ASSERT_TRUE(worker.Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::atomic<bool> seen{false};
    std::thread hands = AnswerBox("提示", c.key, &seen);
    int result = -1;
    bool reply_ran_while_open = false;
    bool box_open = false;
    // The box opens inside a posted task; a worker's reply posted to the UI
    // thread meanwhile runs while the box is open.
    auto ui = loop_.task_runner();
    base::RunLoop done;
    ui->PostTask(FROM_HERE, [&] {
      worker.task_runner()->PostDelayedTask(
          FROM_HERE,
          [&, ui] {
            ui->PostTask(FROM_HERE, [&] { reply_ran_while_open = box_open; });
          },
          base::TimeDelta::FromMilliseconds(100));
      box_open = true;
      result = platform::MessageBoxW(nullptr, u"继续吗？", u"提示", c.type);
      box_open = false;
      done.Quit();
    });
    done.Run();
    hands.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(c.result, result);
    EXPECT_TRUE(reply_ran_while_open);
    EXPECT_TRUE(RunUntil([] { return !suite_test::WindowExists("提示"); }));
  }
  worker.Stop();
}

TEST_F(SouiTest, ModalDialogDisablesItsOwnerAndEnds) {
  TestHost owner;
  ASSERT_TRUE(owner.Create(nullptr));
  owner.ShowWindow(SW_SHOWNORMAL);
  struct Dialog : SHostDialog {
    Dialog() : SHostDialog("LAYOUT:XML_TEST") {}
    bool ProcessWindowMessage(HWND,
                              UINT msg,
                              WPARAM,
                              LPARAM,
                              LRESULT&) override {
      if (msg == WM_INITDIALOG)
        inits++;
      return false;
    }
    int inits = 0;
  } dialog;
  bool owner_disabled = false;
  loop_.task_runner()->PostDelayedTask(
      FROM_HERE,
      [&] {
        owner_disabled = !owner.IsWindowEnabled();
        dialog.EndDialog(5);
        dialog.EndDialog(6);  // a second end does nothing
      },
      base::TimeDelta::FromMilliseconds(200));
  EXPECT_EQ(5, dialog.DoModal(&owner));
  EXPECT_EQ(1, dialog.inits);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_FALSE(dialog.IsWindow());
  owner.DestroyWindow();
}

// A quit request made while a modal dialog runs ends the dialog's loop and
// then the loop around it; one made before any loop runs ends the first
// loop at once. A later loop runs normally.
TEST_F(SouiTest, QuitRequestEndsModalLoopAndTheLoopAroundIt) {
  {
    PostQuitMessage();
    base::RunLoop first;
    first.Run();
  }

  TestHost owner;
  ASSERT_TRUE(owner.Create(nullptr));
  owner.ShowWindow(SW_SHOWNORMAL);
  SHostDialog dialog("LAYOUT:XML_TEST");
  bool modal_returned = false;
  bool timed_out = false;
  base::RunLoop outer;
  loop_.task_runner()->PostTask(FROM_HERE, [&] {
    loop_.task_runner()->PostDelayedTask(
        FROM_HERE, [] { PostQuitMessage(); },
        base::TimeDelta::FromMilliseconds(200));
    dialog.DoModal(&owner);
    modal_returned = true;
  });
  // Should the request stop at the dialog, the loop ends here instead.
  loop_.task_runner()->PostDelayedTask(
      FROM_HERE,
      [&] {
        timed_out = true;
        outer.Quit();
      },
      base::TimeDelta::FromSeconds(10));
  outer.Run();
  EXPECT_TRUE(modal_returned);
  EXPECT_FALSE(timed_out);
  EXPECT_FALSE(dialog.IsWindow());
  EXPECT_TRUE(owner.IsWindowEnabled());

  // The request is spent: the next loop runs until its own end.
  bool ran = false;
  loop_.task_runner()->PostDelayedTask(
      FROM_HERE, [&] { ran = true; }, base::TimeDelta::FromMilliseconds(300));
  RunFor(500);
  EXPECT_TRUE(ran);
  owner.DestroyWindow();
}

TEST_F(SouiTest, ScreenScaleClassOfTheMonitor) {
  // 1920 × 1080 at scale factor 1.
  EXPECT_EQ(100, GetScreenScaleClass());
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr));
  EXPECT_EQ(96, host.GetDpi());
  EXPECT_EQ(100, GetWindowDpiScale(&host));
  UpdateDpiFollowFlag(&host);
  EXPECT_TRUE(GetDpiFollowFlag());
  EXPECT_EQ(100, DpiClassOfScale(149));
  EXPECT_EQ(200, DpiClassOfScale(150));
  host.DestroyWindow();
}

}  // namespace
}  // namespace SOUI
