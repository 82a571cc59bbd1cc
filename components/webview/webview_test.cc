// Tests of "miniblink.dll" as the launcher uses it: real pages from the
// local HTTPS test server, rendered off screen, blended into a visible
// window under Xvfb, with input sent the way the control sends it.
//
// The test program lays itself out like an installed launcher (itself,
// miniblink.dll and a settings.ini whose [common] ca_file names the local
// CA) and runs its tests from there, so the library reads the settings it
// reads in the field. The outer run owns the X server and the web server.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "components/webview/library.h"
#include "components/webview/webview_test_host.h"
#include "tests/support/test_server.h"
#include "tests/support/x_display.h"

namespace fs = std::filesystem;
using webview_test::Api;
using webview_test::PumpUntil;
using webview_test::TestHost;

namespace {

constexpr char kLayoutEnv[] = "SUITE_WEBVIEW_LAYOUT";
constexpr char kServerEnv[] = "SUITE_WEBVIEW_SERVER";
constexpr char kRootEnv[] = "SUITE_WEBVIEW_ROOT";
// A plain-http server: a host that no setting names.
constexpr char kHttpServerEnv[] = "SUITE_WEBVIEW_HTTP_SERVER";
constexpr char kHttpRootEnv[] = "SUITE_WEBVIEW_HTTP_ROOT";

std::string ServerUrl(const std::string& path) {
  const char* base = std::getenv(kServerEnv);
  return std::string(base ? base : "") + path;
}

void AddPage(const std::string& path, const std::string& html) {
  suite_test::WriteFileOrDie(fs::path(std::getenv(kRootEnv)) / path, html);
}

// The test server under the other name its certificate carries, localhost:
// a host that the settings of the main run do not name.
std::string OtherHostUrl(const std::string& path) {
  const std::string base = ServerUrl("");
  return "https://localhost" + base.substr(base.rfind(':')) + path;
}

// The id of the newest query with this text, or -1.
int64_t LastQueryId(const TestHost& host, const std::string& request) {
  int64_t id = -1;
  for (const TestHost::Query& query : host.queries()) {
    if (query.request == request)
      id = query.id;
  }
  return id;
}

// Pages tell the test that they loaded and what happened through the
// query channel itself.
std::string Page(const std::string& name,
                 const std::string& body,
                 const std::string& script = "") {
  return "<!doctype html><html><head><meta charset='utf-8'><style>"
         "html,body{margin:0;background:transparent}"
         "</style></head><body>" +
         body + "<script>" + script +
         "window.addEventListener('load',function(){mbQuery(0,'loaded:" + name +
         "',null);});</script></body></html>";
}

// The settings record as the launcher fills it.
std::vector<unsigned char> SettingsRecord(uint32_t version,
                                          const char* config) {
  std::vector<unsigned char> record(MB_SETTINGS_SIZE, 0);
  std::memcpy(record.data() + MB_SETTINGS_VERSION_OFFSET, &version,
              sizeof(version));
  std::memcpy(record.data() + MB_SETTINGS_CONFIG_OFFSET, &config,
              sizeof(config));
  return record;
}

uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
}

bool Near(uint32_t pixel, uint32_t expected, int tolerance = 6) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (pixel >> shift) & 0xFF;
    int b = (expected >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance)
      return false;
  }
  return true;
}

// A local port on which nothing listens.
int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (fd >= 0 &&
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0)
    close(fd);
  return port;
}

int CountVisibleToplevels() {
  GList* windows = gtk_window_list_toplevels();
  int count = 0;
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (!GTK_IS_OFFSCREEN_WINDOW(widget) && gtk_widget_get_visible(widget))
      ++count;
  }
  g_list_free(windows);
  return count;
}

}  // namespace

TEST(WebViewSettingsTest, RecordChecks) {
  struct Case {
    const char* name;
    const char* config;
    uint32_t version;
    bool valid;
  } cases[] = {
      {"launcher's record", "{}", MB_INTERFACE_VERSION, true},
      {"options", "{\"a\":1}", MB_INTERFACE_VERSION, true},
      {"older interface", "{}", 20200319, false},
      {"no configuration", nullptr, MB_INTERFACE_VERSION, false},
      {"configuration not JSON", "{", MB_INTERFACE_VERSION, false},
      {"configuration not an object", "[]", MB_INTERFACE_VERSION, false},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> record = SettingsRecord(c.version, c.config);
    EXPECT_EQ(webview::IsValidSettingsRecord(record.data()), c.valid) << c.name;
  }
  EXPECT_FALSE(webview::IsValidSettingsRecord(nullptr));
}

class WebViewTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Api().Bind());
    static std::vector<unsigned char> record =
        SettingsRecord(MB_INTERFACE_VERSION, "{}");
    ASSERT_TRUE(Api().Init(record.data()));
  }
};

// The page's pixels, with their alpha, reach the caller's buffer and, blended
// by the caller, the screen.
TEST_F(WebViewTest, PagePixelsReachTheHostWindow) {
  AddPage("pixels.html",
          Page("pixels",
               "<div style='position:absolute;left:20px;top:20px;width:100px;"
               "height:60px;background:rgb(0,128,255)'></div>"
               "<div style='position:absolute;left:200px;top:20px;width:100px;"
               "height:60px;background:rgba(255,0,0,0.5)'></div>"));
  TestHost host(40, 40, 400, 120);
  ASSERT_NE(host.view(), 0);
  host.Load(ServerUrl("/pixels.html"));
  ASSERT_NE(host.WaitForQuery("loaded:pixels"), -1);

  // The locked context holds premultiplied 32-bit pixels of the view.
  ASSERT_TRUE(PumpUntil([&] {
    mbViewDC dc = Api().GetLockedViewDC(host.view());
    cairo_surface_t* image = cairo_get_target(dc);
    bool ready = cairo_image_surface_get_width(image) == 400 &&
                 Near(PixelAt(image, 50, 50), 0xFF0080FF) &&
                 Near(PixelAt(image, 250, 50), 0x80800000) &&
                 PixelAt(image, 350, 100) == 0;
    Api().UnlockViewDC(host.view());
    return ready;
  }));
  for (const mbRect& rect : host.paints()) {
    EXPECT_GE(rect.x, 0);
    EXPECT_GE(rect.y, 0);
    EXPECT_LE(rect.x + rect.w, 400);
    EXPECT_LE(rect.y + rect.h, 120);
  }

  // On screen: the page over the host's green, transparent where the page
  // is.
  const fs::path shot = suite_test::ArtifactDir("webview") / "page_pixels.png";
  const bool on_screen = PumpUntil([&] {
    if (!suite_test::Screenshot(shot))
      return false;
    cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
    const bool shown = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS &&
                       Near(PixelAt(png, 40 + 50, 40 + 50), 0xFF0080FF) &&
                       Near(PixelAt(png, 40 + 250, 40 + 50), 0xFF808000, 8) &&
                       Near(PixelAt(png, 40 + 350, 40 + 100), 0xFF00FF00);
    cairo_surface_destroy(png);
    return shown;
  });
  EXPECT_TRUE(on_screen) << "see " << shot;
}

TEST_F(WebViewTest, QueriesAreAnsweredOnceAndOnlyToTheirPage) {
  // The page answers its queries in the order the answers come, so once
  // the answer to "last" arrived every earlier answer has, too.
  AddPage("query.html",
          Page("query", "",
               "mbQuery(7,'ping',function(m,r){mbQuery(0,'got:'+m+':'+r);});"
               "mbQuery(1,'silent',function(){mbQuery(0,'BAD');});"
               "mbQuery(2,'last',function(m,r){mbQuery(0,'last:'+r);});"));
  AddPage("other.html",
          Page("other", "",
               "mbQuery(3,'echo',function(m,r){mbQuery(0,'echoed:'+r);});"));
  TestHost host(0, 200, 200, 100);
  host.Load(ServerUrl("/query.html"));
  int64_t ping = host.WaitForQuery("ping");
  ASSERT_NE(ping, -1);
  ASSERT_NE(host.WaitForQuery("silent"), -1);
  int64_t last = host.WaitForQuery("last");
  ASSERT_NE(last, -1);
  EXPECT_EQ(host.queries()[0].custom_msg, 7);
  Api().ResponseQuery(host.view(), ping, 9, "pong");
  Api().ResponseQuery(host.view(), ping, 9, "again");
  Api().ResponseQuery(host.view(), last, 0, "1");
  ASSERT_NE(host.WaitForQuery("last:1"), -1);
  EXPECT_TRUE(host.HasQuery("got:9:pong"));
  EXPECT_FALSE(host.HasQuery("got:9:again"));
  EXPECT_FALSE(host.HasQuery("BAD"));

  // An answer that comes after the page was left reaches no page.
  const int64_t first_last = last;
  host.Load(ServerUrl("/query.html"));
  ASSERT_TRUE(
      PumpUntil([&] { return LastQueryId(host, "last") != first_last; }));
  int64_t second_ping = LastQueryId(host, "ping");
  host.Load(ServerUrl("/other.html"));
  int64_t echo = host.WaitForQuery("echo");
  ASSERT_NE(echo, -1);
  Api().ResponseQuery(host.view(), second_ping, 0, "late");
  Api().ResponseQuery(host.view(), echo, 0, "2");
  ASSERT_NE(host.WaitForQuery("echoed:2"), -1);
  EXPECT_FALSE(host.HasQuery("got:0:late"));
}

// The end of each load reaches the loading-finish callback: an error
// status, an unreachable server, a server that never answers (after the
// library's bound of 15 s) and an answer that is no page are failures.
TEST_F(WebViewTest, LoadEndsAreReported) {
  AddPage("fine.html", Page("fine", ""));
  AddPage("_rules.json",
          R"({"/held.html": {"hold": true},
              "/famous": {"status": 200,
                          "content_type": "application/octet-stream",
                          "body": "<!doctype html><p>famous</p>"}})");
  struct Case {
    std::string url;
    mbLoadingResult result;
    std::string reason;
  } cases[] = {
      {ServerUrl("/fine.html"), MB_LOADING_SUCCEEDED, ""},
      {ServerUrl("/no_such_page.html"), MB_LOADING_FAILED, "HTTP 404"},
      {"https://127.0.0.1:" + std::to_string(UnusedPort()) + "/page.html",
       MB_LOADING_FAILED, ""},
      {ServerUrl("/held.html"), MB_LOADING_FAILED, "no page within 15 s"},
      {ServerUrl("/famous"), MB_LOADING_FAILED,
       "not a page (application/octet-stream)"},
  };
  TestHost host(0, 200, 200, 100);
  for (const Case& c : cases) {
    host.Load(c.url);
    std::optional<TestHost::LoadEnd> end = host.WaitForLoadEnd();
    ASSERT_TRUE(end) << c.url;
    EXPECT_EQ(end->url, c.url);
    EXPECT_EQ(end->result, c.result) << c.url;
    if (!c.reason.empty()) {
      EXPECT_EQ(end->reason, c.reason);
    }
    if (c.result == MB_LOADING_FAILED) {
      EXPECT_FALSE(end->reason.empty());
    }
  }
  // The page that came as a file was not saved anywhere either.
  for (const auto& entry :
       fs::recursive_directory_iterator(std::getenv("HOME"))) {
    EXPECT_EQ(entry.path().filename().string().find("famous"),
              std::string::npos)
        << entry.path();
  }
  std::remove((fs::path(std::getenv(kRootEnv)) / "_rules.json").c_str());
}

// A view's first page must paint within 15 s of its load being asked for,
// whatever navigations come between (a head script that never arrives, a
// refresh to an address that never answers), and a navigation of the page
// after its first paint must commit within 15 s: either fails the load
// under way, at the address it has reached.
TEST_F(WebViewTest, FirstPaintAndLaterNavigationsAreBound) {
  AddPage("_rules.json",
          R"({"/held.html": {"hold": true}, "/held.js": {"hold": true}})");
  AddPage("head_script.html",
          "<!doctype html><html><head><script src='/held.js'></script>"
          "</head><body style='background:#08f'>page</body></html>");
  AddPage("refresh.html",
          "<!doctype html><html><head><meta http-equiv='refresh' "
          "content='0;url=/held.html'></head><body></body></html>");
  AddPage("moves_on.html",
          Page("moves_on", "<div style='height:50px;background:#f00'></div>",
               "setTimeout(function(){location.replace('/held.html');},"
               "500);"));
  struct Case {
    std::string url;
    std::string failed_url;
    // Empty: either bound may come first.
    std::string reason;
  } cases[] = {
      {ServerUrl("/head_script.html"), ServerUrl("/head_script.html"),
       "no page painted within 15 s"},
      {ServerUrl("/refresh.html"), ServerUrl("/held.html"), ""},
      {ServerUrl("/moves_on.html"), ServerUrl("/held.html"),
       "no page within 15 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    TestHost host(0, 200, 200, 100);
    const auto start = std::chrono::steady_clock::now();
    host.Load(c.url);
    std::optional<TestHost::LoadEnd> failed;
    for (int i = 0; i < 3 && !failed; ++i) {
      std::optional<TestHost::LoadEnd> end = host.WaitForLoadEnd();
      ASSERT_TRUE(end) << "no load ended";
      if (end->result == MB_LOADING_FAILED)
        failed = end;
    }
    ASSERT_TRUE(failed) << "no load failed";
    EXPECT_EQ(failed->url, c.failed_url);
    if (!c.reason.empty()) {
      EXPECT_EQ(failed->reason, c.reason);
    }
    EXPECT_NE(failed->reason.find("within 15 s"), std::string::npos)
        << failed->reason;
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(25));
  }
  std::remove((fs::path(std::getenv(kRootEnv)) / "_rules.json").c_str());
}

// A frame from a host that the settings name and only the authority file
// vouches for loads in a page of another such host. Run on its own, as the
// first load of its process, while the server holds the start-up handshake
// with the frame's host: the page must wait for that handshake.
TEST_F(WebViewTest, FramesOfSettingsHostsLoad) {
  AddPage("child.html",
          "<!doctype html><script>parent.postMessage('child','*');</script>");
  // The server under the name the settings give it, localhost.
  const std::string child = OtherHostUrl("/child.html");
  AddPage("parent.html", Page("parent", "<iframe src='" + child + "'></iframe>",
                              "window.addEventListener('message',function(e){"
                              "mbQuery(0,'frame:'+e.data);});"));
  TestHost host(0, 200, 200, 100);
  host.Load(ServerUrl("/parent.html"));
  EXPECT_NE(host.WaitForQuery("frame:child"), -1);
}

// A sandboxed sub-frame writing to the query channel itself asks nothing;
// the main frame's queries still go through.
TEST_F(WebViewTest, OnlyTheMainFrameAsks) {
  AddPage("forger.html",
          "<!doctype html><script>"
          "try{window.webkit.messageHandlers.mbQuery.postMessage({secret:'',"
          "token:'forged',id:1,customMsg:0,request:'CloseWnd'});}catch(e){}"
          "parent.postMessage('sent','*');</script>");
  AddPage("framed.html",
          Page("framed",
               "<iframe sandbox='allow-scripts' src='/forger.html'></iframe>",
               "window.addEventListener('message',function(e){"
               "mbQuery(0,'frame:'+e.data);});"));
  TestHost host(0, 200, 200, 100);
  host.Load(ServerUrl("/framed.html"));
  ASSERT_NE(host.WaitForQuery("frame:sent"), -1);
  ASSERT_NE(host.WaitForQuery("loaded:framed"), -1);
  EXPECT_FALSE(host.HasQuery("CloseWnd"));
}

// The authority file vouches for the hosts of the settings only: a page
// that redirects to another host with a certificate of the same authority
// does not load, neither at the top nor in a frame.
TEST_F(WebViewTest, AuthorityVouchesOnlyForSettingsHosts) {
  AddPage("fine.html", Page("fine", ""));
  AddPage("_rules.json", R"({"/elsewhere.html": {"redirect": ")" +
                             OtherHostUrl("/fine.html") + R"("}})");
  AddPage("child.html",
          "<!doctype html><script>parent.postMessage('child','*');</script>");
  AddPage("holder.html",
          Page("holder",
               "<iframe src='" + OtherHostUrl("/child.html") + "'></iframe>",
               "var frames='none';window.addEventListener('message',"
               "function(e){frames=e.data;});window.addEventListener('load',"
               "function(){mbQuery(0,'frames:'+frames);});"));
  TestHost host(0, 200, 200, 100);
  host.Load(ServerUrl("/elsewhere.html"));
  std::optional<TestHost::LoadEnd> end = host.WaitForLoadEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->result, MB_LOADING_FAILED);
  EXPECT_EQ(end->url, OtherHostUrl("/fine.html"));

  // The holder's load ends once its frame has loaded or failed.
  host.Load(ServerUrl("/holder.html"));
  EXPECT_NE(host.WaitForQuery("frames:none"), -1);
  EXPECT_FALSE(host.HasQuery("frames:child"));
  std::remove((fs::path(std::getenv(kRootEnv)) / "_rules.json").c_str());
}

// A cross-origin frame that sends the top frame to a page of its own: that
// page's queries are not answered, as it comes from no host of the settings.
TEST_F(WebViewTest, PagesOfOtherHostsAskNothing) {
  const char* http_root = std::getenv(kHttpRootEnv);
  ASSERT_NE(http_root, nullptr);
  const char* http_server = std::getenv(kHttpServerEnv);
  ASSERT_NE(http_server, nullptr);
  const std::string own_page = std::string(http_server) + "/own.html";
  suite_test::WriteFileOrDie(
      fs::path(http_root) / "own.html",
      Page("own", "", "mbQuery(0,'own:CloseWnd',null);"));
  AddPage("navigator.html",
          "<!doctype html><script>top.location='" + own_page + "';</script>");
  AddPage("navigated.html",
          Page("navigated",
               "<iframe sandbox='allow-scripts allow-top-navigation' "
               "src='/navigator.html'></iframe>"));
  TestHost host(0, 200, 200, 100);
  host.Load(ServerUrl("/navigated.html"));
  ASSERT_TRUE(PumpUntil([&] {
    for (const TestHost::LoadEnd& end : host.load_ends()) {
      if (end.url == own_page && end.result == MB_LOADING_SUCCEEDED)
        return true;
    }
    return false;
  }));
  EXPECT_FALSE(host.HasQuery("own:CloseWnd"));
  EXPECT_FALSE(host.HasQuery("loaded:own"));
}

// A click on a link reaches the navigation callback as type 0; when the
// callback declines, the view keeps its page.
TEST_F(WebViewTest, LinkClickIsOfferedAndCanBeDeclined) {
  AddPage("links.html",
          Page("links",
               "<a id='a' href='https://example.invalid/news' style='position:"
               "absolute;left:0;top:0;width:200px;height:50px;display:block;"
               "background:#00f'>news</a>"
               "<div id='b' style='position:absolute;left:0;top:60px;"
               "width:200px;height:40px;background:#f00'></div>",
               "document.addEventListener('DOMContentLoaded',function(){"
               "document.getElementById('b').onclick=function(){"
               "mbQuery(0,'still:'+location.pathname);};});"));
  TestHost host(500, 200, 200, 100);
  host.allow_navigation = false;
  host.Load(ServerUrl("/links.html"));
  ASSERT_NE(host.WaitForQuery("loaded:links"), -1);
  ASSERT_FALSE(host.navigations().empty());
  EXPECT_EQ(host.navigations()[0].type, MB_NAVIGATION_TYPE_OTHER);

  // A real click on the host window, forwarded to the view.
  const std::string window = host.WindowId();
  ASSERT_FALSE(window.empty());
  suite_test::ClickInWindow(window, 100, 25);
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& navigation : host.navigations()) {
      if (navigation.type == MB_NAVIGATION_TYPE_LINK_CLICK)
        return true;
    }
    return false;
  }));
  EXPECT_EQ(host.navigations().back().url, "https://example.invalid/news");

  suite_test::ClickInWindow(window, 100, 80);
  EXPECT_NE(host.WaitForQuery("still:/links.html"), -1);
}

// A window that a script opens without a click is offered to the new-view
// callback and opens nowhere.
TEST_F(WebViewTest, ScriptWindowOpensNowhere) {
  AddPage("popup.html", Page("popup", "",
                             "window.addEventListener('load',function(){"
                             "var w=window.open('" +
                                 ServerUrl("/pixels.html") +
                                 "');mbQuery(0,'opened:'+(w===null));});"));
  TestHost host(0, 400, 200, 100);
  const int toplevels = CountVisibleToplevels();
  host.Load(ServerUrl("/popup.html"));
  ASSERT_NE(host.WaitForQuery("opened:true"), -1);
  ASSERT_EQ(host.create_requests().size(), 1u);
  EXPECT_EQ(host.create_requests()[0].type, MB_NAVIGATION_TYPE_OTHER);
  EXPECT_EQ(host.create_requests()[0].url, ServerUrl("/pixels.html"));
  // window.open has answered the page: no window was made meanwhile.
  EXPECT_EQ(CountVisibleToplevels(), toplevels);
}

// Typing, the caret rectangle, the cursor over a link, F12 with the
// developer tools.
TEST_F(WebViewTest, KeysCaretCursorAndDevTools) {
  AddPage("input.html",
          Page("input",
               "<input id='t' style='position:absolute;left:10px;top:10px;"
               "width:150px;height:24px'>"
               "<a href='#x' style='position:absolute;left:10px;top:60px;"
               "width:100px;height:30px;display:block'>link</a>",
               "document.addEventListener('DOMContentLoaded',function(){"
               "var t=document.getElementById('t');"
               "t.addEventListener('input',function(){"
               "mbQuery(0,'value:'+t.value);});"
               "document.addEventListener('keydown',function(e){"
               "mbQuery(0,'key:'+e.key);});});"));
  TestHost host(300, 400, 300, 120);
  host.Load(ServerUrl("/input.html"));
  ASSERT_NE(host.WaitForQuery("loaded:input"), -1);
  mbWebView view = host.view();
  Api().SetFocus(view);
  Api().FireMouseEvent(view, 0x201, 50, 20, MB_LBUTTON);
  Api().FireMouseEvent(view, 0x202, 50, 20, 0);
  ASSERT_TRUE(PumpUntil([&] { return Api().GetCaretRect(view).h > 0; }));
  // "H" then "i" as the control forwards them: key down, character, key up.
  Api().FireKeyDownEvent(view, 0x10, 0, false);
  Api().FireKeyDownEvent(view, 'H', 0, false);
  Api().FireKeyPressEvent(view, 'H', 0, false);
  Api().FireKeyUpEvent(view, 'H', 0, false);
  Api().FireKeyUpEvent(view, 0x10, 0, false);
  Api().FireKeyDownEvent(view, 'I', 0, false);
  Api().FireKeyPressEvent(view, 'i', 0, false);
  Api().FireKeyUpEvent(view, 'I', 0, false);
  ASSERT_NE(host.WaitForQuery("value:Hi"), -1);
  Api().FireKeyDownEvent(view, 0x08, 0, false);
  Api().FireKeyPressEvent(view, 0x08, 0, false);
  Api().FireKeyUpEvent(view, 0x08, 0, false);
  ASSERT_NE(host.WaitForQuery("value:H"), -1);
  EXPECT_FALSE(host.HasQuery("value:HHi"));

  ASSERT_TRUE(PumpUntil([&] { return Api().GetCaretRect(view).h > 0; }));
  mbRect caret = Api().GetCaretRect(view);
  EXPECT_GE(caret.x, 10);
  EXPECT_LT(caret.x, 160);
  EXPECT_GE(caret.y, 10);
  EXPECT_LE(caret.y + caret.h, 40);

  Api().FireMouseEvent(view, 0x200, 40, 70, 0);
  EXPECT_TRUE(PumpUntil(
      [&] { return Api().GetCursorInfoType(view) == MB_CURSOR_HAND; }));
  Api().FireMouseEvent(view, 0x200, 50, 20, 0);
  EXPECT_TRUE(PumpUntil(
      [&] { return Api().GetCursorInfoType(view) == MB_CURSOR_IBEAM; }));

  const int toplevels = CountVisibleToplevels();
  Api().SetDebugConfig(view, "showDevTools",
                       "/opt/launcher\\mblib\\front_end\\inspector.html");
  Api().FireKeyDownEvent(view, 0x7B, 0, false);
  Api().FireKeyUpEvent(view, 0x7B, 0, false);
  EXPECT_NE(host.WaitForQuery("key:F12"), -1);
  EXPECT_TRUE(PumpUntil([&] { return CountVisibleToplevels() > toplevels; }));
}

// Text composed in the window system's input method (here the built-in
// one's code-point entry, Ctrl+Shift+U, digits, space) reaches the page.
TEST_F(WebViewTest, InputMethodComposesIntoThePage) {
  AddPage("compose.html",
          Page("compose",
               "<input id='t' style='position:absolute;left:10px;top:10px;"
               "width:150px;height:24px'>",
               "document.addEventListener('DOMContentLoaded',function(){"
               "var t=document.getElementById('t');"
               "t.addEventListener('input',function(){"
               "mbQuery(0,'value:'+t.value);});});"));
  TestHost host(300, 600, 300, 120);
  host.Load(ServerUrl("/compose.html"));
  ASSERT_NE(host.WaitForQuery("loaded:compose"), -1);
  mbWebView view = host.view();
  Api().SetFocus(view);
  Api().FireMouseEvent(view, 0x201, 50, 20, MB_LBUTTON);
  Api().FireMouseEvent(view, 0x202, 50, 20, 0);
  ASSERT_TRUE(PumpUntil([&] { return Api().GetCaretRect(view).h > 0; }));
  Api().FireKeyDownEvent(view, 0x11, 0, false);
  Api().FireKeyDownEvent(view, 0x10, 0, false);
  Api().FireKeyDownEvent(view, 'U', 0, false);
  Api().FireKeyUpEvent(view, 'U', 0, false);
  Api().FireKeyUpEvent(view, 0x10, 0, false);
  Api().FireKeyUpEvent(view, 0x11, 0, false);
  for (char c : std::string("4e2d ")) {
    const unsigned key = c == ' ' ? 0x20 : std::toupper(c);
    Api().FireKeyDownEvent(view, key, 0, false);
    Api().FireKeyPressEvent(view, c, 0, false);
    Api().FireKeyUpEvent(view, key, 0, false);
  }
  EXPECT_NE(host.WaitForQuery("value:\u4e2d"), -1);
}

// Waits until the page has painted something at x, y of the view.
bool WaitForPagePixel(mbWebView view, int x, int y) {
  return PumpUntil([&] {
    mbViewDC dc = Api().GetLockedViewDC(view);
    cairo_surface_t* image = cairo_get_target(dc);
    bool painted = cairo_image_surface_get_width(image) > x &&
                   cairo_image_surface_get_height(image) > y &&
                   (PixelAt(image, x, y) >> 24) != 0;
    Api().UnlockViewDC(view);
    return painted;
  });
}

void Click(mbWebView view, int x, int y) {
  Api().FireMouseEvent(view, 0x200, x, y, 0);
  Api().FireMouseEvent(view, 0x201, x, y, MB_LBUTTON);
  Api().FireMouseEvent(view, 0x202, x, y, 0);
}

// The demo's own pages ask the launcher's four queries.
TEST_F(WebViewTest, DemoPagesAskTheLauncherQueries) {
  const char* root = std::getenv(kRootEnv);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(suite_test::RunProgram({"/bin/bash",
                                    std::string(SUITE_SOURCE_DIR) +
                                        "/tests/support/demo_web/publish.sh",
                                    root}),
            0);
  TestHost strip(0, 0, 850, 135);
  strip.Load(ServerUrl("/client/2020/v1.html"));
  ASSERT_TRUE(WaitForPagePixel(strip.view(), 770, 66));
  Click(strip.view(), 770, 66);  // the button that opens the notice board
  EXPECT_NE(strip.WaitForQuery("openNotice"), -1);
  Api().FireMouseEvent(strip.view(), 0x201, 800, 120, MB_LBUTTON);
  EXPECT_NE(strip.WaitForQuery("DragWnd"), -1);
  Api().FireMouseEvent(strip.view(), 0x202, 800, 120, 0);

  TestHost famous(0, 0, 1125, 670);
  famous.Load(ServerUrl("/h5/qv3/mb/hof/qv3/index"));
  int64_t high = famous.WaitForQuery("isHighResolution");
  ASSERT_NE(high, -1);
  Api().ResponseQuery(famous.view(), high, 0, "True");
  EXPECT_TRUE(PumpUntil([] {
    std::string log = suite_test::ReadFileOrEmpty(
        fs::path(std::getenv(kRootEnv)) / "_requests.log");
    return log.find("GET /h5/qv3/mb/hof/qv3/banner2.png") != std::string::npos;
  }));
  ASSERT_TRUE(WaitForPagePixel(famous.view(), 1125 - 31, 28));
  Click(famous.view(), 1125 - 31, 28);  // the page's close button
  int64_t close = famous.WaitForQuery("CloseWnd");
  EXPECT_NE(close, -1);

  TestHost notice(0, 0, 940, 580);
  notice.Load(ServerUrl("/h5/qv3/common/notice/?project=qv3&hide_remind=1"));
  ASSERT_TRUE(WaitForPagePixel(notice.view(), 940 - 31, 28));
  Api().FireMouseEvent(notice.view(), 0x201, 300, 20, MB_LBUTTON);
  EXPECT_NE(notice.WaitForQuery("DragWnd"), -1);
  Api().FireMouseEvent(notice.view(), 0x202, 300, 20, 0);
  Click(notice.view(), 940 - 31, 28);
  EXPECT_NE(notice.WaitForQuery("CloseWnd"), -1);
}

namespace {

mbBool ServeRes(void* param,
                const char* url,
                const void** data,
                size_t* size,
                const char** mime_type) {
  static const std::string page = Page("res", "<p>agreement</p>");
  if (std::strcmp(url, "res://setup.exe/eula.html") != 0)
    return false;
  *static_cast<int*>(param) += 1;
  *data = page.data();
  *size = page.size();
  *mime_type = "text/html";
  return true;
}

}  // namespace

// Pages of the "res" scheme come from the program's handler; two views live
// side by side and a destroyed view's handle does nothing.
TEST_F(WebViewTest, ResSchemeAndTwoViews) {
  int served = 0;
  Api().SetResHandler(&ServeRes, &served);
  TestHost first(0, 600, 200, 100);
  TestHost second(300, 600, 200, 100);
  first.Load("res://setup.exe/eula.html");
  second.Load("res://setup.exe/missing.html");
  ASSERT_NE(first.WaitForQuery("loaded:res"), -1);
  EXPECT_EQ(served, 1);
  std::optional<TestHost::LoadEnd> missing = second.WaitForLoadEnd();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->result, MB_LOADING_FAILED);
  EXPECT_TRUE(second.queries().empty());
  second.Load(ServerUrl("/pixels.html"));
  EXPECT_NE(second.WaitForQuery("loaded:pixels"), -1);
  Api().SetResHandler(nullptr, nullptr);

  mbWebView gone = Api().CreateWebView();
  ASSERT_NE(gone, 0);
  Api().DestroyWebView(gone);
  Api().LoadURL(gone, "about:blank");
  Api().Resize(gone, 10, 10);
  EXPECT_EQ(Api().GetLockedViewDC(gone), nullptr);
  EXPECT_FALSE(Api().FireMouseEvent(gone, 0x201, 1, 1, 0));
}

// Run with a settings.ini whose authority did not sign the server: the
// server's page never loads, while the view still works.
TEST_F(WebViewTest, UntrustedAuthorityIsRefused) {
  AddPage("trusted.html", Page("trusted", ""));
  TestHost host(0, 0, 200, 100);
  host.Load(ServerUrl("/trusted.html"));
  std::optional<TestHost::LoadEnd> end = host.WaitForLoadEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->result, MB_LOADING_FAILED);
  EXPECT_EQ(end->url, ServerUrl("/trusted.html"));
  EXPECT_FALSE(host.HasQuery("loaded:trusted"));
  int served = 0;
  Api().SetResHandler(&ServeRes, &served);
  host.Load("res://setup.exe/eula.html");
  EXPECT_NE(host.WaitForQuery("loaded:res"), -1);
  Api().SetResHandler(nullptr, nullptr);
}

namespace {

// Runs this program from `dir` (laid out with miniblink.dll and
// `settings_ini`) with `filter`; its exit code.
int RunLaidOut(const fs::path& dir,
               const std::string& settings_ini,
               const std::string& filter,
               const std::string& display,
               const suite_test::TestServer& server,
               const fs::path& home) {
  fs::create_directories(dir);
  fs::path self = fs::read_symlink("/proc/self/exe");
  std::error_code ec;
  fs::create_hard_link(self, dir / "webview_unittests", ec);
  if (ec)
    fs::copy_file(self, dir / "webview_unittests");
  fs::create_hard_link(fs::path(SUITE_BIN_DIR) / "miniblink.dll",
                       dir / "miniblink.dll", ec);
  if (ec)
    fs::copy_file(fs::path(SUITE_BIN_DIR) / "miniblink.dll",
                  dir / "miniblink.dll");
  suite_test::WriteFileOrDie(dir / "settings.ini", settings_ini);
  for (const char* sub : {"cache", "data", "config"})
    fs::create_directories(home / sub);
  setenv(kLayoutEnv, "1", 1);
  setenv("DISPLAY", display.c_str(), 1);
  setenv(kServerEnv, server.base_url().c_str(), 1);
  setenv(kRootEnv, server.root().c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  // Software rendering under Xvfb.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  // The desktop's input method: the toolkit's own.
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  return suite_test::RunProgram(
      {(dir / "webview_unittests").string(), "--gtest_filter=" + filter}, 600,
      dir);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv(kLayoutEnv)) {
    gtk_init(&argc, &argv);
    return RUN_ALL_TESTS();
  }
  std::string filter = testing::GTEST_FLAG(filter);
  if (filter == "*")
    filter.clear();
  suite_test::XDisplay xvfb;
  if (!xvfb.Start()) {
    fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  suite_test::TestServer server;
  suite_test::TestServer http(suite_test::TestServer::Scheme::kHttp);
  if (!server.Start() || !http.Start()) {
    fprintf(stderr, "the test servers did not start\n");
    return 1;
  }
  setenv(kHttpServerEnv, http.base_url().c_str(), 1);
  setenv(kHttpRootEnv, http.root().c_str(), 1);
  suite_test::ScopedTempDir temp;
  const std::string ca_line =
      "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() + "\n";
  // The settings name the server as 127.0.0.1 only; localhost, the other
  // name of its certificate, is a host they do not name.
  const std::string launcher_host =
      "[launcher]\nofficialHost=" + server.host() + "\n";
  const auto selected = [&](const std::string& name) {
    return filter.empty() || filter.find(name) != std::string::npos;
  };
  int rc = 0;
  if (selected("FramesOfSettingsHosts")) {
    // Both names are settings hosts here, and the first handshake with
    // localhost, the one made at start-up, takes 3 s.
    server.SetRules(R"({"tls:localhost": {"delay_ms": 3000,
                                          "delay_times": 1}})");
    rc = RunLaidOut(temp.path() / "frames",
                    ca_line + launcher_host + "[setup]\neulaHost=localhost:" +
                        std::to_string(server.port()) + "\n",
                    "*FramesOfSettingsHosts*", xvfb.display(), server,
                    temp.path() / "home_frames");
    server.SetRules("{}");
  }
  if (filter.empty() ||
      (filter.find("Untrusted") == std::string::npos &&
       filter.find("FramesOfSettingsHosts") == std::string::npos)) {
    int main_run = RunLaidOut(
        temp.path() / "trusted", ca_line + launcher_host,
        filter.empty() ? "-*Untrusted*:*FramesOfSettingsHosts*" : filter,
        xvfb.display(), server, temp.path() / "home");
    if (rc == 0)
      rc = main_run;
  }
  if (selected("Untrusted")) {
    fs::path other_ca = temp.path() / "other_ca";
    suite_test::RunProgram(
        {"/bin/bash",
         std::string(SUITE_SOURCE_DIR) + "/tests/support/make_ca.sh",
         other_ca.string()});
    int untrusted = RunLaidOut(
        temp.path() / "untrusted",
        "[common]\nca_file=" + (other_ca / "ca.pem").string() + "\n" +
            launcher_host,
        "*Untrusted*", xvfb.display(), server, temp.path() / "home2");
    if (rc == 0)
      rc = untrusted;
  }
  return rc;
}
