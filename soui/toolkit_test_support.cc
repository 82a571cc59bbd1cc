/*
 * Provides fixture support for toolkit tests. ToolkitTest::SetUp builds a render factory with a
 * counting image decoder, an SApplication, and an in-memory resource provider. That provider holds
 * the uidef, the string, colour and skin tables, generated PNGs and two layouts. TestHost records
 * commands, user messages and host keys for tests to inspect. OffscreenToolkitTest additionally
 * checks that no display is set in the environment before the test and none has been opened after
 * it, and it makes GLib critical messages fatal. RunFor and RunUntil pump the message loop.
 */
#include "soui/toolkit_test_support.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <stdlib.h>

#include "base/location.h"
#include "base/run_loop.h"
#include "base/time/time.h"
#include "soui/res_provider.h"
#include "tests/support/png_bytes.h"
#include "tests/support/run_loop_until.h"

namespace SOUI {

namespace {

// A PNG of `frames` frames of w × h side by side, each filled with its
// colour (0xRRGGBB).
std::string MakePng(int w, int h, const std::vector<uint32_t>& frames) {
  // The image is frames × w wide; for example, three frames of 40×32 give a 120×32 image, with
  // frame i starting at x = i × w.
  cairo_surface_t* s = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, w * static_cast<int>(frames.size()), h);
  cairo_t* cr = cairo_create(s);
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint32_t c = frames[i];
    // Each byte of 0xRRGGBB becomes a channel in the range 0..1. set_source_rgb paints opaque.
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0,
                         ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    cairo_rectangle(cr, static_cast<double>(i) * w, 0, w, h);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // The surface is encoded here, before it is destroyed below.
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

constexpr char kTestLayoutXml[] =
    R"(<SOUI name="testWindow" title="@string/title"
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

constexpr char kInsetLayoutXml[] = R"(<SOUI title="Inset Window" width="200"
    height="120" translucent="1">
  <root>
    <window name="face" pos="20,20" size="160,80" colorBkgnd="#204060"/>
    <window name="late" pos="0,0" size="20,20" colorBkgnd="#A03020" show="0"/>
  </root>
</SOUI>)";

// The image decoder, noting the width of every image it decodes on the UI
// thread, and of those it decodes elsewhere.
class CountingDecoder : public IImgDecoderFactory {
 public:
  // Wraps the "imgdecoder-gdip" factory. The two record targets are passed in by SetUp and must
  // outlive this decoder.
  CountingDecoder(std::vector<int>* widths, OffThreadDecodes* off_thread)
      : inner_(CreateImgDecoderFactory("imgdecoder-gdip")),
        widths_(widths),
        off_thread_(off_thread) {}
  cairo_surface_t* Decode(const void* data, size_t size) override {
    cairo_surface_t* s = inner_->Decode(data, size);
    // Only successful decodes are recorded; a null result passes through unrecorded.
    if (s)
      widths_->push_back(cairo_image_surface_get_width(s));
    return s;
  }
  cairo_surface_t* DecodeOffThread(const void* data, size_t size) override {
    cairo_surface_t* s = inner_->DecodeOffThread(data, size);
    // The lock guards the shared record against decodes running on several threads. The thread id
    // is pushed even when decoding fails, so threads can grow longer than widths.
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

}  // namespace

bool TestHost::OnEvent(EventArgs* event) {
  // Only EVT_CMD is recorded. Returning false leaves every event unhandled.
  if (event->GetID() == EVT_CMD)
    commands.push_back(event->nameFrom);
  return false;
}

bool TestHost::ProcessWindowMessage(HWND,
                                    UINT msg,
                                    WPARAM wp,
                                    LPARAM lp,
                                    LRESULT& result) {
  // WM_USER + 1 is recorded and answered with 7; every other message returns false.
  if (msg == WM_USER + 1) {
    user_messages.push_back(static_cast<int>(wp));
    result = 7;
    return true;
  }
  return false;
}

bool TestHost::OnHostKeyDown(unsigned windows_key) {
  host_keys.push_back(windows_key);
  // Every key is recorded and reported as handled.
  return true;
}

void ToolkitTest::SetUp() {
  render_ = CreateRenderFactory();
  // The decoder is installed before the application is made, so images decoded through the
  // application go through the counters.
  render_->SetImgDecoderFactory(
      std::make_shared<CountingDecoder>(&decoded_widths_, &off_thread_));
  app_ = std::make_unique<SApplication>(render_, "/tmp", "TEST_HOST", reg_,
                                        window_system_);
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
  res->Add(
      "PNG", "IMG_BTN",
      MakePng(40, 32, {kButtonFrames[0], kButtonFrames[1], kButtonFrames[2]}));
  res->Add("PNG", "IMG_BG", MakePng(400, 300, {kBackground100}));
  res->Add("PNG", "IMG_BG2", MakePng(800, 600, {kBackground200}));
  res->Add("LAYOUT", "XML_TEST", kTestLayoutXml);
  res->Add("LAYOUT", "XML_INSET", kInsetLayoutXml);
  // The second argument names the uidef entry added above. ASSERT_TRUE ends SetUp when the
  // provider is refused.
  ASSERT_TRUE(app_->AddResProvider(std::move(res), "uidef:xml_init"));
}

void ToolkitTest::TearDown() {
  // The application goes here, before the fixture's members are destroyed.
  app_.reset();
}

void ToolkitTest::RunFor(int ms) {
  suite_test::RunLoopFor(base::TimeDelta::FromMilliseconds(ms));
}

bool ToolkitTest::RunUntil(const std::function<bool()>& done) {
  return suite_test::RunLoopUntil(done, base::TimeDelta::FromSeconds(60));
}

testing::AssertionResult NoDisplayInEnvironment() {
  // Both the X11 and the Wayland variables are checked; the first one that is set fails the check
  // and reports its value.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = getenv(name)) {
      return testing::AssertionFailure()
             << name << "=" << value
             << ": offscreen windows are tested without a display";
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult NoDisplayOpened() {
  if (GdkDisplay* display = gdk_display_get_default()) {
    return testing::AssertionFailure()
           << "display " << gdk_display_get_name(display)
           << " was opened by a test of offscreen windows";
  }
  return testing::AssertionSuccess();
}

void AbortOnCriticals() {
  // Adds critical messages to the always-fatal levels, so a GLib or GTK critical aborts the test.
  g_log_set_always_fatal(
      static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
}

void OffscreenToolkitTest::SetUp() {
  // The environment is checked before anything is created, so a test run with a display fails
  // before any window exists.
  ASSERT_TRUE(NoDisplayInEnvironment());
  AbortOnCriticals();
  ToolkitTest::SetUp();
}

void OffscreenToolkitTest::TearDown() {
  ToolkitTest::TearDown();
  // Checked after the base TearDown, so a display opened at any point, including while the
  // application is torn down, is caught.
  EXPECT_TRUE(NoDisplayOpened());
}

}  // namespace SOUI
