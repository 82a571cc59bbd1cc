// webview_blend_bench [rounds]
// One full repaint of the 850 × 135 notice strip: the control locks the
// view's pixels and blends them into a 1280 × 768 render target with its
// opacity, against its peer, the same blend from a plain image of that size
// (what any picture control pays). Also the time from loading the strip
// page to its first painted page pixels, against its peer, the time to the
// page's load event. Each figure: min and median over the rounds; the
// blend and its peer take turns at going first.

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/peer_order.h"
#include "components/webview/mb.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

namespace {

using Clock = std::chrono::steady_clock;

// The strip size matches the notice strip in the launcher layout.
constexpr int kWidth = 850;
constexpr int kHeight = 135;
// Each timed pass repeats the blend 2000 times and divides, because one blend is too short to time
// on its own.
constexpr int kRepaintsPerRound = 2000;

// These function pointers are resolved with dlsym in main. The struct is passed as the paint
// callback's param so OnPaint can lock and unlock the view.
struct Api {
  mbInit_t init;
  mbCreateWebView_t create;
  mbSetTransparent_t set_transparent;
  mbResize_t resize;
  mbLoadURL_t load;
  mbGetLockedViewDC_t lock;
  mbUnlockViewDC_t unlock;
  mbOnPaintUpdated_t on_paint;
  mbOnJsQuery_t on_query;
  mbSetResHandler_t set_res_handler;
  mbDestroyWebView_t destroy;
};

// These globals are shared with the callbacks. The two flags are reset before each round's load,
// and the times are written only on the first event of each kind.
std::string g_page;
bool g_loaded = false;
bool g_painted = false;
Clock::time_point g_loaded_at;
Clock::time_point g_painted_at;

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

// The script appended to the page calls mbQuery with "loaded" on its load event. Only the first
// such query per round sets g_loaded_at.
void OnQuery(mbWebView, void*, void*, int64_t, int, const char* request) {
  if (std::strcmp(request, "loaded") == 0 && !g_loaded) {
    g_loaded = true;
    g_loaded_at = Clock::now();
  }
}

// The callback returns at once after the first page pixel, so later paints of the round cost only
// this check.
void OnPaint(mbWebView view, void* param, mbViewDC, int, int, int, int) {
  if (g_painted)
    return;
  auto* api = static_cast<Api*>(param);
  mbViewDC dc = api->lock(view);
  cairo_surface_t* image = cairo_get_target(dc);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  // The centre test uses kWidth/2, kHeight/2 = 425, 67 and byte 3 of the 4-byte pixel; the view is
  // transparent until the page draws.
  const int stride = cairo_image_surface_get_stride(image);
  // The strip's panel covers its middle; a pixel there means page pixels.
  bool page_pixels =
      data && data[(kHeight / 2) * stride + (kWidth / 2) * 4 + 3] != 0;
  api->unlock(view);
  if (page_pixels) {
    g_painted = true;
    g_painted_at = Clock::now();
  }
}

// The callback decides when to stop, or it stops after 60 seconds. The caller must check its flags
// afterwards, because a timeout returns silently.
void Pump(const std::function<bool()>& done) {
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!done() && Clock::now() < deadline)
    g_main_context_iteration(nullptr, TRUE);
}

// The vector is copied so sorting leaves the caller's data unchanged. With an even count this
// takes the upper middle element.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

// The first row is `ours`, the second is the peer, and the ratio is min over min and median over
// median. The RESULT line repeats both ratios under `what`.
void Report(const char* what,
            const std::vector<double>& ours,
            const std::vector<double>& peer,
            const char* unit) {
  printf("%-34s min %9.3f %s  median %9.3f %s\n", what, Min(ours), unit,
         Median(ours), unit);
  printf("%-34s min %9.3f %s  median %9.3f %s\n", "  peer", Min(peer), unit,
         Median(peer), unit);
  printf("%-34s min %9.2f     median %9.2f\n", "  ratio to peer",
         Min(ours) / Min(peer), Median(ours) / Median(peer));
  printf("RESULT|web view|%s|control time / peer time|%.2f|%.2f\n", what,
         Min(ours) / Min(peer), Median(ours) / Median(peer));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
  // The started server's display is exported before gtk_init, because gtk_init opens the display
  // named by DISPLAY.
  suite_test::XDisplay xvfb;
  if (!getenv("DISPLAY")) {
    if (!xvfb.Start())
      return 1;
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  }
  gtk_init(&argc, &argv);
  void* library = dlopen(SUITE_BIN_DIR "/miniblink.dll", RTLD_NOW);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  Api api = {
      reinterpret_cast<mbInit_t>(dlsym(library, "mbInit")),
      reinterpret_cast<mbCreateWebView_t>(dlsym(library, "mbCreateWebView")),
      reinterpret_cast<mbSetTransparent_t>(dlsym(library, "mbSetTransparent")),
      reinterpret_cast<mbResize_t>(dlsym(library, "mbResize")),
      reinterpret_cast<mbLoadURL_t>(dlsym(library, "mbLoadURL")),
      reinterpret_cast<mbGetLockedViewDC_t>(
          dlsym(library, "mbGetLockedViewDC")),
      reinterpret_cast<mbUnlockViewDC_t>(dlsym(library, "mbUnlockViewDC")),
      reinterpret_cast<mbOnPaintUpdated_t>(dlsym(library, "mbOnPaintUpdated")),
      reinterpret_cast<mbOnJsQuery_t>(dlsym(library, "mbOnJsQuery")),
      reinterpret_cast<mbSetResHandler_t>(dlsym(library, "mbSetResHandler")),
      reinterpret_cast<mbDestroyWebView_t>(dlsym(library, "mbDestroyWebView")),
  };
  // The settings block starts zeroed. Only the interface version and the config pointer are
  // written at their offsets. The memcpy copies the pointer itself, which stays valid because the
  // literal has static storage.
  std::vector<unsigned char> settings(MB_SETTINGS_SIZE, 0);
  const uint32_t version = MB_INTERFACE_VERSION;
  const char* config = "{}";
  memcpy(settings.data() + MB_SETTINGS_VERSION_OFFSET, &version, 4);
  memcpy(settings.data() + MB_SETTINGS_CONFIG_OFFSET, &config, sizeof(config));
  if (!api.init(settings.data()))
    return 1;
  g_page = suite_test::ReadFileOrEmpty(
      SUITE_SOURCE_DIR "/tests/support/demo_web/official/client/2020/v1.html");
  // The script tacked on after the page is what turns the page's load event into the "loaded"
  // query OnQuery waits for.
  g_page +=
      "<script>addEventListener('load',function(){"
      "mbQuery(0,'loaded',null);});</script>";
  // The handler is set before the first view is created, so every round's load is served from
  // memory.
  api.set_res_handler(&ServePage, nullptr);

  std::vector<double> first_pixels, load_event;
  mbWebView view = 0;
  // Each round's view is destroyed at the start of the next round, so the last view survives the
  // loop and is the one blended afterwards.
  for (int round = 0; round < rounds; ++round) {
    if (view)
      api.destroy(view);
    g_loaded = g_painted = false;
    view = api.create();
    api.set_transparent(view, true);
    api.on_paint(view, &OnPaint, &api);
    api.on_query(view, &OnQuery, nullptr);
    api.resize(view, kWidth, kHeight);
    // Both the first-pixel time and the load-event time are measured from this moment, just before
    // the load call.
    const Clock::time_point start = Clock::now();
    api.load(view, "res://launcher.exe/client/2020/v1.html");
    Pump([] { return g_loaded && g_painted; });
    if (!g_loaded || !g_painted) {
      fprintf(stderr, "the page did not paint\n");
      return 1;
    }
    first_pixels.push_back(
        std::chrono::duration<double, std::milli>(g_painted_at - start)
            .count());
    load_event.push_back(
        std::chrono::duration<double, std::milli>(g_loaded_at - start).count());
  }

  cairo_surface_t* target =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 768);
  cairo_surface_t* plain =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  {
    // The view's current pixels are copied into a plain image once. The peer pass then blends the
    // same pixels without locking the view.
    cairo_t* cr = cairo_create(plain);
    mbViewDC dc = api.lock(view);
    cairo_set_source_surface(cr, cairo_get_target(dc), 0, 0);
    cairo_paint(cr);
    api.unlock(view);
    cairo_destroy(cr);
  }
  cairo_t* rt = cairo_create(target);
  std::vector<double> blend, peer;
  for (int round = 0; round < rounds; ++round) {
    // PeerOrder alternates which pass goes first: the view blend leads in even rounds, the plain
    // image in odd ones.
    for (int pass : bench::PeerOrder(round, 2)) {
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kRepaintsPerRound; ++i) {
        // Save, clip and restore confine every blend to the strip's rectangle at 95,560, as in the
        // launcher layout. Restoring drops the clip and source, so each iteration starts from the
        // same state.
        cairo_save(rt);
        cairo_rectangle(rt, 95, 560, kWidth, kHeight);
        cairo_clip(rt);
        if (pass == 0) {
          mbViewDC dc = api.lock(view);
          cairo_set_source_surface(rt, cairo_get_target(dc), 95, 560);
          // The 0.8 is the opacity the control blends with; the peer pass uses the same value.
          cairo_paint_with_alpha(rt, 0.8);
          api.unlock(view);
        } else {
          cairo_set_source_surface(rt, plain, 95, 560);
          cairo_paint_with_alpha(rt, 0.8);
        }
        cairo_restore(rt);
      }
      // The target is flushed before the clock is read, so any drawing cairo still holds is
      // counted.
      cairo_surface_flush(target);
      // The result is microseconds per blend. For example, 2000 blends in 30 ms give 15 µs.
      const double us =
          std::chrono::duration<double, std::micro>(Clock::now() - start)
              .count() /
          kRepaintsPerRound;
      (pass == 0 ? blend : peer).push_back(us);
    }
  }
  printf("webview_blend_bench: %d rounds\n", rounds);
  Report("full repaint of the 850x135 blend", blend, peer, "us");
  // Here the peer of first page pixels is the load event, both measured from the same start.
  Report("load to first page pixels", first_pixels, load_event, "ms");
  cairo_destroy(rt);
  cairo_surface_destroy(plain);
  cairo_surface_destroy(target);
  // This destroys the view kept alive since the last load round.
  api.destroy(view);
  return 0;
}
