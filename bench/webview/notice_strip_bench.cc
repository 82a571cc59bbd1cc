// notice_strip_bench [rounds]
// Time from a 1280 × 768 main window's first frame to the first page pixels
// of its 850 × 135 notice strip (an mbWebView control loading the demo's
// strip page), against its peer measured in the same rounds: the same page
// in a bare library view created at the same moment, outside the toolkit.
// Min and median over the rounds. Starts its own Xvfb when DISPLAY is
// unset. The page is served through the "res" scheme so that no network
// or TLS time enters the figures.

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop/message_loop.h"
#include "bench/common/peer_order.h"
#include "components/webview/client/mb_binding.h"
#include "components/webview/client/open_mb_web_view.h"
#include "launcher/ui/s_user_object_register.h"
#include "soui/app.h"
#include "soui/host_wnd.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

namespace {

using Clock = std::chrono::steady_clock;

// ServePage hands out pointers into this string, so it is read once before any view loads and is
// not changed afterwards.
std::string g_page;

// The same page is returned for every res request whatever its URL, so both the control and the
// bare view get identical bytes from memory.
mbBool ServePage(void*,
                 const char*,
                 const void** data,
                 size_t* size,
                 const char** mime_type) {
  *data = g_page.data();
  *size = g_page.size();
  *mime_type = "text/html";
  return true;
}

// This checks a single pixel at the strip's centre: 425 = 850/2 and 67 = 135/2 rounded down. Byte
// 3 of the 4-byte pixel must be nonzero; the view is transparent, so nonzero means something was
// drawn there.
bool HasPagePixel(mbWebView view) {
  const MbApi& mb = BindMiniblink();
  mbViewDC dc = mb.mbGetLockedViewDC(view);
  bool painted = false;
  if (dc) {
    cairo_surface_t* image = cairo_get_target(dc);
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    // This guards against a surface smaller than the strip, where the centre offset would fall
    // outside the image data.
    if (w > 425 && h > 67) {
      painted = cairo_image_surface_get_data(
                    image)[67 * cairo_image_surface_get_stride(image) +
                           425 * 4 + 3] != 0;
    }
  }
  mb.mbUnlockViewDC(view);
  return painted;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The host window is built from the XML_MAINWND layout that main registers in memory. That layout
// holds the webview_notice control.
class Main : public SOUI::SHostWnd {
 public:
  Main() : SOUI::SHostWnd("LAYOUT:XML_MAINWND") {}
};

}  // namespace

int main(int argc, char** argv) {
  // There are at least three rounds (five by default), so the min and median are taken over
  // several values.
  const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
  suite_test::XDisplay display;
  // An Xvfb server of 1920 × 1080 is started only when no display is set. Compositing is then
  // turned off through the environment before any view exists.
  if (!getenv("DISPLAY")) {
    if (!display.Start(1920, 1080))
      return 1;
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  }
  base::AtExitManager at_exit;
  base::MessageLoopForUI loop;
  auto render = SOUI::CreateRenderFactory();
  render->SetImgDecoderFactory(
      SOUI::CreateImgDecoderFactory("imgdecoder-gdip"));
  SOUI::SObjectDefaultRegister system_register;
  SOUI::SApplication app(render, SUITE_BIN_DIR, "LAUNCHER_HOST",
                         system_register);
  SUserObjectDefaultRegister user_register;
  user_register.RegisterWindows(&app);
  // The in-memory resources point the uidef init at empty string, color and skin tables. The
  // layout places the control at 95,560 and sizes it 850 × 135 inside a 1280 × 768 window, loading
  // the same URL the bare view loads.
  auto res = std::make_unique<SOUI::SResProviderMem>();
  res->Add("uidef", "xml_init",
           "<uidef><string src=\"values:string\"/><color "
           "src=\"values:color\"/><skin src=\"values:skin\"/></uidef>");
  res->Add("values", "string", "<string/>");
  res->Add("values", "color", "<color/>");
  res->Add("values", "skin", "<skin/>");
  res->Add("LAYOUT", "XML_MAINWND",
           R"(<SOUI name="mainWindow" width="1280" height="768"
               translucent="1" appWnd="1"><root><caption pos="0,0"
               size="-2,-2" colorBkgnd="#203040"><mbWebView
               name="webview_notice" pos="95,560" size="850,135"
               url="res://launcher.exe/client/2020/v1.html"/></caption>
               </root></SOUI>)");
  app.AddResProvider(std::move(res), "uidef:xml_init");
  g_page = suite_test::ReadFileOrEmpty(
      SUITE_SOURCE_DIR "/tests/support/demo_web/official/client/2020/v1.html");
  const MbApi& mb = BindMiniblink();
  if (!mb.usable)
    return 1;
  // RTLD_NOLOAD only returns a handle if the library is already loaded, as BindMiniblink loaded
  // it. It gives null otherwise and never loads a second copy.
  void* library = dlopen("miniblink.dll", RTLD_NOW | RTLD_NOLOAD);
  auto set_res_handler = reinterpret_cast<mbSetResHandler_t>(
      library ? dlsym(library, "mbSetResHandler") : nullptr);
  if (!set_res_handler) {
    fprintf(stderr, "mbSetResHandler not found\n");
    return 1;
  }
  // The handler is installed before any view is created, so the first request of either view is
  // already served from g_page.
  set_res_handler(&ServePage, nullptr);

  std::vector<double> strip, peer;
  for (int round = 0; round < rounds; ++round) {
    std::unique_ptr<Main> main_window;
    mbWebView bare = 0;
    // The two start loading in turns, one round the window first, the next
    // the bare view.
    for (int peer : bench::PeerOrder(round, 2)) {
      if (peer == 0) {
        main_window = std::make_unique<Main>();
        main_window->Create(nullptr, 0, 0, 0, 0);
        main_window->ShowWindow(SOUI::SW_SHOWNORMAL);
      } else {
        bare = mb.mbCreateWebView();
        mb.mbSetTransparent(bare, true);
        mb.mbResize(bare, 850, 135);
        mb.mbLoadURL(bare, "res://launcher.exe/client/2020/v1.html");
      }
    }
    // The control is looked up only after both peers exist, because main_window is set only in the
    // peer-0 branch.
    auto* view = main_window->FindChildByName2<OpenMBWebView>("webview_notice");
    // A zero time_point means the event has not been seen yet.
    Clock::time_point first_frame{}, strip_pixels{}, bare_pixels{};
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && (strip_pixels == Clock::time_point{} ||
                                       bare_pixels == Clock::time_point{})) {
      // Passing TRUE lets each iteration block until GLib has an event. The clock is read right
      // after that event is handled.
      g_main_context_iteration(nullptr, TRUE);
      const Clock::time_point now = Clock::now();
      if (first_frame == Clock::time_point{} && main_window->has_drawn())
        first_frame = now;
      // Pixels are looked for only from the window's first frame onward. Both times are thus
      // measured from the same first_frame and are never negative, even when a view painted
      // earlier.
      if (first_frame != Clock::time_point{}) {
        if (strip_pixels == Clock::time_point{} && HasPagePixel(view->view()))
          strip_pixels = now;
        if (bare_pixels == Clock::time_point{} && HasPagePixel(bare))
          bare_pixels = now;
      }
    }
    if (strip_pixels == Clock::time_point{} ||
        bare_pixels == Clock::time_point{}) {
      fprintf(stderr, "the strip did not paint\n");
      return 1;
    }
    strip.push_back(Ms(strip_pixels - first_frame));
    peer.push_back(Ms(bare_pixels - first_frame));
    mb.mbDestroyWebView(bare);
    main_window->DestroyWindow();
    // Fifty non-blocking iterations let the destroyed window and view finish their pending events
    // before the next round creates new ones.
    for (int i = 0; i < 50; ++i)
      g_main_context_iteration(nullptr, FALSE);
  }
  // The vector is taken by value so sorting leaves the caller's data unchanged. With an even count
  // this picks the upper middle; for example, 6 values give index 3.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto min = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  printf("notice_strip_bench: %d rounds\n", rounds);
  printf("first frame to strip page pixels  min %8.1f ms  median %8.1f ms\n",
         min(strip), median(strip));
  printf("  peer (bare view, same moment)   min %8.1f ms  median %8.1f ms\n",
         min(peer), median(peer));
  // These ratios are min over min and median over median, not per-round ratios.
  printf("  ratio to peer                   min %8.2f     median %8.2f\n",
         min(strip) / min(peer), median(strip) / median(peer));
  // The machine-readable line is pipe-separated: category, measure, unit of the ratio, then the
  // min ratio and the median ratio.
  printf(
      "RESULT|web view|notice strip: first frame to page pixels|control time "
      "/ bare view time|%.2f|%.2f\n",
      min(strip) / min(peer), median(strip) / median(peer));
  return 0;
}
