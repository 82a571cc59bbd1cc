// The launcher's controls and dialogs in real toolkit windows under Xvfb,
// with real pages and pictures from the local HTTPS test server: the web
// view's pixels on screen, the four page queries, a clicked link reaching
// the desktop's (recording) browser, the picture rules against the
// server's request log, and the three dialogs opened over a main window.
//
// Like the launcher, the program runs from a folder that holds
// miniblink.dll and a settings.ini naming the local CA and the test server
// as the launcher's hosts: it lays itself out there and runs its cases from
// there, once at scale 100 and once with the window system's scale 2 on a
// large screen (the scale-200 cases).

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/bind.h"
#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "components/webview/client/mb_binding.h"
#include "components/webview/client/open_mb_web_view.h"
#include "launcher/ui/launcher_dialogs.h"
#include "launcher/ui/network_pic.h"
#include "launcher/ui/s_user_object_register.h"
#include "soui/app.h"
#include "soui/dpi.h"
#include "soui/host_wnd.h"
#include "tests/support/png_bytes.h"
#include "tests/support/run_loop_until.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace fs = std::filesystem;

namespace {

constexpr char kLayoutEnv[] = "SUITE_CONTROLS_LAYOUT";
constexpr char kServerEnv[] = "SUITE_CONTROLS_SERVER";
constexpr char kRootEnv[] = "SUITE_CONTROLS_ROOT";
constexpr char kOpenedLogEnv[] = "SUITE_CONTROLS_OPENED_LOG";

constexpr SOUI::UINT kUmOpenNotice = 111025;
constexpr SOUI::UINT kUmNoticeClosed = 111026;

// The main window's green, where no page or dialog covers it.
constexpr long kMainGreen = 0x00FF00;

// A value the test program sets up before the cases run; empty if missing.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Server() {
  return Env(kServerEnv);
}
fs::path Root() {
  return Env(kRootEnv);
}

std::string MakePng(int w, int h, double red) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, red, 0.3, 0.3);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png = suite_test::PngBytes(s);
  cairo_surface_destroy(s);
  return png;
}

int CountRequests(const std::string& path) {
  std::string log = suite_test::ReadFileOrEmpty(Root() / "_requests.log");
  int count = 0;
  for (size_t at = log.find("GET " + path + " "); at != std::string::npos;
       at = log.find("GET " + path + " ", at + 1)) {
    ++count;
  }
  return count;
}

// The colour (0xRRGGBB) at x, y of a screenshot; -1 when unreadable.
long ScreenPixel(const fs::path& png, int x, int y) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  long pixel = -1;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
      x < cairo_image_surface_get_width(image) &&
      y < cairo_image_surface_get_height(image)) {
    pixel = *reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(image) +
                y * cairo_image_surface_get_stride(image) + x * 4) &
            0xFFFFFF;
  }
  cairo_surface_destroy(image);
  return pixel;
}

// Loads of the notice board's pages: the code-page advice or the notice.
int CountNoticePages() {
  return CountRequests("/h5/qv3/common/client_code_tip/") +
         CountRequests("/h5/qv3/common/notice/");
}

// Web processes of the engine among this process's descendants.
int CountWebProcesses() {
  std::map<int, int> parents;
  std::map<int, bool> web;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::string stat = suite_test::ReadFileOrEmpty(entry.path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size())
      continue;
    const int pid = std::stoi(name);
    parents[pid] = std::atoi(stat.c_str() + close + 4);
    web[pid] = suite_test::ReadFileOrEmpty(entry.path() / "cmdline")
                   .find("WebKitWebProcess") != std::string::npos;
  }
  int count = 0;
  for (const auto& [pid, is_web] : web) {
    if (!is_web)
      continue;
    for (int at = parents[pid]; at > 1; at = parents[at]) {
      if (at == getpid()) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The view's pixel at x, y (premultiplied ARGB), read from the library.
uint32_t ViewPixel(OpenMBWebView* view, int x, int y) {
  const MbApi& mb = BindMiniblink();
  mbViewDC dc = mb.mbGetLockedViewDC(view->view());
  uint32_t pixel = 0;
  if (dc) {
    cairo_surface_t* image = cairo_get_target(dc);
    cairo_surface_flush(image);
    if (x < cairo_image_surface_get_width(image) &&
        y < cairo_image_surface_get_height(image)) {
      pixel = *reinterpret_cast<const uint32_t*>(
          cairo_image_surface_get_data(image) +
          y * cairo_image_surface_get_stride(image) + x * 4);
    }
  }
  mb.mbUnlockViewDC(view->view());
  return pixel;
}

constexpr char kUiDef[] = R"(<uidef>
  <font face="Noto Sans CJK SC" size="12"/>
  <string src="values:string"/>
  <color src="values:color"/>
  <skin src="values:skin"/>
</uidef>)";

// The dialogs' layouts as the launcher's resources hold them, with the
// pages of the test server.
std::string DialogLayouts(const std::string& name) {
  if (name == "XML_AGE_TIPWND") {
    return R"(<SOUI name="dlg_age_tips" title="" width="798" height="591"
        wndType="normal" resizable="0" translucent="1"><root>
      <caption pos="0,0" size="-2,-2">
        <window pos="0,0" size="798,591" skin="skin_age_tip_bg"
            msgTransparent="1"/>
        <imgbtn name="btn_close" pos="740,25" size="34,34"
            skin="skin_tip_close_btn"/>
      </caption></root></SOUI>)";
  }
  if (name == "XML_FAMOUS_PERSON_WWND") {
    return R"(<SOUI name="dlg_famous_person" title="famous" width="1125"
        height="670" wndType="normal" resizable="0" translucent="1"><root>
      <caption pos="0,0" size="-2,-2">
        <mbWebView name="famous_view" pos="0,0" size="-2,-2"
            url="@string/url_famous"/>
      </caption></root></SOUI>)";
  }
  return R"(<SOUI name="dlg_notice_overview" title="notice" width="940"
      height="580" wndType="normal" resizable="0" translucent="1"><root>
    <caption pos="0,0" size="-2,-2">
      <mbWebView name="webview_notice" pos="0,0" size="-2,-2" url=")" +
         Server() + R"(/h5/qv3/common/notice/?project=qv3&amp;hide_remind=1"/>
    </caption></root></SOUI>)";
}

// The launcher's image decoder, noting the width of every picture it
// decoded (0 for bytes it refused), in the order the decodes ended. While
// held, decodes wait at their start until released.
class WatchedDecoder : public SOUI::IImgDecoderFactory {
 public:
  cairo_surface_t* Decode(const void* data, size_t size) override {
    {
      std::unique_lock<std::mutex> hold(lock_);
      ++started_;
      released_.wait(hold, [&] { return !held_; });
    }
    cairo_surface_t* s = inner_->Decode(data, size);
    std::lock_guard<std::mutex> hold(lock_);
    widths_.push_back(s ? cairo_image_surface_get_width(s) : 0);
    return s;
  }
  void Hold() {
    std::lock_guard<std::mutex> hold(lock_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      held_ = false;
    }
    released_.notify_all();
  }
  int started() {
    std::lock_guard<std::mutex> hold(lock_);
    return started_;
  }
  std::vector<int> widths() {
    std::lock_guard<std::mutex> hold(lock_);
    return widths_;
  }

 private:
  const std::unique_ptr<SOUI::IImgDecoderFactory> inner_ =
      SOUI::CreateImgDecoderFactory("imgdecoder-gdip");
  std::mutex lock_;
  std::condition_variable released_;
  bool held_ = false;
  int started_ = 0;
  std::vector<int> widths_;
};

// A main window standing in for the launcher's: it hosts the controls of
// `layout` and records the messages that pages and dialogs send it.
class MainStandIn : public SOUI::SHostWnd {
 public:
  MainStandIn() : SOUI::SHostWnd("LAYOUT:XML_TEST_MAIN") {}
  bool ProcessWindowMessage(SOUI::HWND,
                            SOUI::UINT msg,
                            SOUI::WPARAM wp,
                            SOUI::LPARAM lp,
                            SOUI::LRESULT& result) override {
    if (msg == SOUI::WM_CLOSE || msg == kUmOpenNotice ||
        msg == kUmNoticeClosed ||
        (msg == SOUI::WM_SYSCOMMAND && wp == 0xF012)) {
      messages.push_back(msg == SOUI::WM_SYSCOMMAND ? 0xF012 : msg);
      result = 0;
      return true;
    }
    return false;
  }
  bool OnEvent(SOUI::EventArgs* event) override {
    if (event->GetID() == SOUI::EVT_CMD)
      commands.push_back(event->nameFrom);
    return false;
  }
  int Count(SOUI::UINT msg) const {
    return static_cast<int>(std::count(messages.begin(), messages.end(), msg));
  }
  std::vector<SOUI::UINT> messages;
  // The names of the controls whose command event reached the window.
  std::vector<std::string> commands;
};

class CustomControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    render_ = SOUI::CreateRenderFactory();
    render_->SetImgDecoderFactory(decoder_);
    app_ = std::make_unique<SOUI::SApplication>(render_, "/opt/launcher",
                                                "LAUNCHER_HOST", reg_);
    SUserObjectDefaultRegister user_reg;
    user_reg.RegisterWindows(app_.get());
    auto res = std::make_unique<SOUI::SResProviderMem>();
    res->Add("uidef", "xml_init", kUiDef);
    res->Add("values", "string", "<string/>");
    res->Add("values", "color", "<color/>");
    res->Add("values", "skin", R"(<skin>
      <imglist name="skin_age_tip_bg" src="PNG:IMG_AGE_TIP_BG"/>
      <imglist name="skin_tip_close_btn" src="PNG:IMG_AGE_TIP_CLOSE_BTN"/>
    </skin>)");
    res->Add("PNG", "IMG_AGE_TIP_BG", MakePng(798, 591, 0.6));
    res->Add("PNG", "IMG_AGE_TIP_CLOSE_BTN", MakePng(34, 34, 0.9));
    for (const char* name :
         {"XML_AGE_TIPWND", "XML_FAMOUS_PERSON_WWND", "XML_NOTICE_WWND"}) {
      res->Add("LAYOUT", name, DialogLayouts(name));
    }
    res_ = res.get();
    ASSERT_TRUE(app_->AddResProvider(std::move(res), "uidef:xml_init"));
    // As the launcher does, the famous players' layout names its page
    // through the string table.
    app_->SetString("url_famous", Server() + "/h5/qv3/mb/hof/qv3/index");
  }
  void TearDown() override {
    main_.reset();
    app_.reset();
  }

  // Creates the main window from `controls` (layout elements inside a
  // 1280 × 768 window) and shows it at 40, 40.
  MainStandIn* CreateMain(const std::string& controls) {
    res_->Add("LAYOUT", "XML_TEST_MAIN",
              R"(<SOUI name="mainWindow" title="main" width="1280"
                  height="768" translucent="1" appWnd="1"><root>
                <caption pos="0,0" size="-2,-2" colorBkgnd="#00ff00">)" +
                  controls + "</caption></root></SOUI>");
    main_ = std::make_unique<MainStandIn>();
    if (!main_->Create(nullptr, 40, 40, 0, 0))
      return nullptr;
    app_->SetMainWnd(main_.get());
    main_->ShowWindow(SOUI::SW_SHOWNORMAL);
    return main_.get();
  }

  // Runs the loop for `ms`, for checks that nothing more happens.
  void RunFor(int ms) {
    suite_test::RunLoopFor(base::TimeDelta::FromMilliseconds(ms));
  }
  bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
    return suite_test::RunLoopUntil(done, base::TimeDelta::FromSeconds(seconds),
                                    base::TimeDelta::FromMilliseconds(50));
  }
  // Runs `action` on the loop after `ms` (inside a modal run, too).
  void Later(int ms, std::function<void()> action) {
    loop_.task_runner()->PostDelayedTask(
        FROM_HERE,
        base::BindOnce([](const std::function<void()>& a) { a(); },
                       std::move(action)),
        base::TimeDelta::FromMilliseconds(ms));
  }
  // Runs `action` on the loop once `done` holds, looking every 20 ms
  // (inside a modal run, too).
  void WhenTrue(const std::function<bool()>& done,
                const std::function<void()>& action) {
    if (done()) {
      action();
      return;
    }
    Later(20, [this, done, action] { WhenTrue(done, action); });
  }
  // Clicks at x, y of `window`'s client area with the real pointer.
  void ClickAt(SOUI::SNativeWnd* window, int x, int y) {
    SOUI::CRect rect = window->GetWindowRect();
    suite_test::MoveAndClickAt(rect.left + x, rect.top + y);
  }

  // Shared with decodes that may outlive the test.
  const std::shared_ptr<WatchedDecoder> decoder_ =
      std::make_shared<WatchedDecoder>();
  base::ShadowingAtExitManager at_exit_;
  base::MessageLoopForUI loop_;
  SOUI::SObjectDefaultRegister reg_;
  std::shared_ptr<SOUI::IRenderFactory> render_;
  std::unique_ptr<SOUI::SApplication> app_;
  SOUI::SResProviderMem* res_ = nullptr;
  std::unique_ptr<MainStandIn> main_;
};

// clang-format off
constexpr char kQueryPage[] = R"HTML(<!doctype html><html><body
  style="margin:0;background:transparent">
<div id="a" style="position:absolute;left:0;top:0;width:100px;height:100px;
  background:rgb(255,0,0)"></div>
<div id="b" style="position:absolute;left:200px;top:0;width:100px;
  height:100px;background:rgb(255,0,0)"></div>
<a id="l" href="https://www.veldra3.example/news/1001.html"
  style="position:absolute;left:400px;top:0;width:200px;height:100px;
  display:block;background:rgb(0,0,128)">news</a>
<script>
var a = document.getElementById('a'), b = document.getElementById('b');
mbQuery(0, 'CloseWnd', function (m, r) {
  if (m === 0 && r === 'ok') a.style.background = 'rgb(255,255,255)';
});
mbQuery(0, 'isHighResolution', function (m, r) {
  b.style.background = r === 'True' ? 'rgb(255,255,0)'
                     : r === 'False' ? 'rgb(0,0,255)' : 'rgb(0,0,0)';
});
mbQuery(0, 'openNotice');
mbQuery(0, 'DragWnd');
mbQuery(0, 'closewnd', function () { a.style.background = 'rgb(0,0,0)'; });
</script></body></html>)HTML";

// clang-format on

// The page's pixels reach the screen through the control, the page's four
// queries reach the host window and their answers the page; a clicked link
// goes to the desktop's browser while the view keeps its page.
TEST_F(CustomControlsTest, WebViewShowsThePageAndServesItsQueries) {
  suite_test::WriteFileOrDie(Root() / "controls/q.html", kQueryPage);
  MainStandIn* main =
      CreateMain(R"(<mbWebView name="view" pos="20,20" size="850,135" url=")" +
                 Server() + R"(/controls/q.html"/>)");
  ASSERT_TRUE(main);
  auto* view = main->FindChildByName2<OpenMBWebView>("view");
  ASSERT_TRUE(view);
  ASSERT_NE(view->view(), 0);
  ASSERT_TRUE(RunUntil([&] {
    return ViewPixel(view, 50, 50) == 0xFFFFFFFFu &&
           ViewPixel(view, 250, 50) == 0xFF0000FFu;
  }));
  EXPECT_TRUE(RunUntil([&] {
    return main->Count(SOUI::WM_CLOSE) == 1 &&
           main->Count(kUmOpenNotice) == 1 && main->Count(0xF012) == 1;
  }));

  // On screen, over the window's green: the page's colours where the page
  // has them, the window's green where the page is transparent.
  const fs::path shot =
      fs::path(SUITE_TEST_DIR) / "artifacts" / "launcher_ui" / "web_view.png";
  fs::create_directories(shot.parent_path());
  const SOUI::CRect rect = main->GetWindowRect();
  const bool on_screen = RunUntil([&] {
    return suite_test::Screenshot(shot) &&
           ScreenPixel(shot, rect.left + 70, rect.top + 70) == 0xFFFFFF &&
           ScreenPixel(shot, rect.left + 270, rect.top + 70) == 0x0000FF &&
           ScreenPixel(shot, rect.left + 800, rect.top + 140) == 0x00FF00;
  });
  EXPECT_TRUE(on_screen) << shot << " window at " << rect.left << ","
                         << rect.top << ": "
                         << ScreenPixel(shot, rect.left + 70, rect.top + 70);

  // A link click: the browser gets the address, the view keeps its page.
  ClickAt(main, 20 + 500, 20 + 50);
  EXPECT_TRUE(RunUntil([] {
    return suite_test::ReadFileOrEmpty(std::getenv(kOpenedLogEnv)) ==
           "https://www.veldra3.example/news/1001.html\n";
  }));
  RunFor(500);
  EXPECT_EQ(ViewPixel(view, 50, 50), 0xFFFFFFFFu);
  EXPECT_EQ(CountRequests("/controls/q.html"), 1);
}

// Held back, web views create no view and load nothing; resumed, the views
// still there are made and load their pages, while those whose window went
// meanwhile are skipped.
TEST_F(CustomControlsTest, HeldBackViewsAreMadeWhenResumed) {
  suite_test::WriteFileOrDie(Root() / "controls/held.html", kQueryPage);
  const std::string view_layout =
      R"(<mbWebView name="view" pos="0,0" size="400,120" url=")" + Server() +
      R"(/controls/held.html"/>)";
  OpenMBWebView::DeferViewCreation();
  ASSERT_TRUE(CreateMain(view_layout + view_layout));
  main_.reset();
  OpenMBWebView::ResumeViewCreation();

  OpenMBWebView::DeferViewCreation();
  MainStandIn* main = CreateMain(view_layout);
  ASSERT_TRUE(main);
  auto* view = main->FindChildByName2<OpenMBWebView>("view");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->view(), 0);
  ASSERT_TRUE(RunUntil([&] { return main->has_drawn(); }));
  EXPECT_EQ(CountRequests("/controls/held.html"), 0);
  OpenMBWebView::ResumeViewCreation();
  ASSERT_NE(view->view(), 0);
  EXPECT_TRUE(
      RunUntil([&] { return ViewPixel(view, 250, 50) == 0xFF0000FFu; }));
  EXPECT_EQ(CountRequests("/controls/held.html"), 1);
}

// Until its page's first frame a view shows its layout's background, then
// the page.
// The page is held back by the server until the view has long drawn its
// empty frame (the request reached the server).
TEST_F(CustomControlsTest, LayoutBackgroundUntilThePageDraws) {
  suite_test::WriteFileOrDie(Root() / "controls/slow.html",
                             "<body style='margin:0;background:rgb(0,0,255)'>"
                             "</body>");
  suite_test::WriteFileOrDie(Root() / "_rules.json",
                             R"({"/controls/slow.html": {"hold": true}})");
  MainStandIn* main = CreateMain(
      R"(<mbWebView name="view" pos="20,20" size="300,100" colorBkgnd="#336699"
          url=")" +
      Server() + R"(/controls/slow.html"/>)");
  ASSERT_TRUE(main);
  const SOUI::CRect rect = main->GetWindowRect();
  const fs::path dir = suite_test::ArtifactDir("launcher_ui");
  const auto shows = [&](const fs::path& shot, long colour) {
    return suite_test::Screenshot(shot) &&
           ScreenPixel(shot, rect.left + 170, rect.top + 70) == colour;
  };
  // By the time its request is at the server the view has drawn what it
  // draws before a page, which is no page's frame.
  ASSERT_TRUE(RunUntil([&] {
    return CountRequests("/controls/slow.html") == 1 && main->has_drawn();
  }));
  EXPECT_TRUE(shows(dir / "view_before_page.png", 0x336699));
  std::remove((Root() / "_rules.json").c_str());
  // A busy machine may have taken the screenshot past the library's bound
  // for a page, which ended the held load: the page is asked for again.
  main->FindChildByName2<OpenMBWebView>("view")->LoadUrl(
      base::UTF8ToUTF16(Server() + "/controls/slow.html"));
  EXPECT_TRUE(
      RunUntil([&] { return shows(dir / "view_with_page.png", 0x0000FF); }));
}

// A scale change reloads the page; "isHighResolution" answers from it.
// Without "highUrl" the standard address stays.
TEST_F(CustomControlsTest, ScaleChangeReloadsAndAnswersHighResolution) {
  suite_test::WriteFileOrDie(Root() / "controls/s.html", kQueryPage);
  MainStandIn* main =
      CreateMain(R"(<mbWebView name="view" pos="0,0" size="400,120" url=")" +
                 Server() + R"(/controls/s.html"/>)");
  ASSERT_TRUE(main);
  auto* view = main->FindChildByName2<OpenMBWebView>("view");
  ASSERT_TRUE(
      RunUntil([&] { return ViewPixel(view, 250, 50) == 0xFF0000FFu; }));
  EXPECT_FALSE(OpenMBWebView::IsHighResolution());
  SOUI::CRect rect = main->GetWindowRect();
  SOUI::ResizeForScale(main, 200, rect.left, rect.top, 1280, 768);
  EXPECT_TRUE(OpenMBWebView::IsHighResolution());
  EXPECT_TRUE(
      RunUntil([&] { return ViewPixel(view, 250, 50) == 0xFFFFFF00u; }));
  EXPECT_EQ(CountRequests("/controls/s.html"), 2);
  ResizeForScale(main, 100, rect.left, rect.top, 1280, 768);
  EXPECT_FALSE(OpenMBWebView::IsHighResolution());
  EXPECT_TRUE(
      RunUntil([&] { return ViewPixel(view, 250, 50) == 0xFF0000FFu; }));
}

// An empty address: a view that shows nothing.
TEST_F(CustomControlsTest, EmptyAddressShowsNothing) {
  MainStandIn* main =
      CreateMain(R"(<mbWebView name="view" pos="0,0" size="300,100"/>)");
  ASSERT_TRUE(main);
  auto* view = main->FindChildByName2<OpenMBWebView>("view");
  ASSERT_NE(view->view(), 0);
  RunFor(1500);
  EXPECT_EQ(ViewPixel(view, 150, 50), 0u);
  EXPECT_TRUE(view->current_url().empty());
}

// 100 -> 200 -> 100 fetches each picture once; an error page leaves no
// picture. Pictures decode off the UI thread and show when ready.
TEST_F(CustomControlsTest, NetworkPictureFetchRules) {
  suite_test::WriteFileOrDie(Root() / "img/bg_new.png", MakePng(10, 5, 0.2));
  suite_test::WriteFileOrDie(Root() / "img/bg_new2.png", MakePng(20, 10, 0.8));
  suite_test::WriteFileOrDie(
      Root() / "_rules.json",
      R"({"/img/missing.png": {"status": 404, "body": "<html>gone</html>"}})");
  MainStandIn* main =
      CreateMain(R"(<networkpic name="pic" pos="0,0" url=")" + Server() +
                 R"(/img/bg_new.png" msgTransparent="1"/>
         <networkpic name="gone" pos="0,50" url=")" +
                 Server() + R"(/img/missing.png"/>)");
  ASSERT_TRUE(main);
  auto* pic = main->FindChildByName2<NetWorkPic>("pic");
  auto width = [pic] { return pic->GetImage() ? pic->GetImage()->Width() : 0; };
  ASSERT_TRUE(RunUntil([&] { return width() == 10; }));
  SOUI::CRect rect = main->GetWindowRect();
  SOUI::ResizeForScale(main, 200, rect.left, rect.top, 1280, 768);
  ASSERT_TRUE(RunUntil([&] { return width() == 20; }));
  SOUI::ResizeForScale(main, 100, rect.left, rect.top, 1280, 768);
  ASSERT_TRUE(RunUntil([&] { return width() == 10; }));
  EXPECT_EQ(CountRequests("/img/bg_new.png"), 1);
  EXPECT_EQ(CountRequests("/img/bg_new2.png"), 1);
  auto* gone = main->FindChildByName2<NetWorkPic>("gone");
  EXPECT_EQ(gone->GetImage(), nullptr);
  EXPECT_EQ(CountRequests("/img/missing.png"), 1);
  std::remove((Root() / "_rules.json").c_str());
}

// A picture larger than the window at scale 200, and an SVG (served under
// a picture's name), are fetched and refused by their header: neither
// reaches the decoder, and the picture stays as it was at every scale
// change. Decodes end in the order they were asked for, so once the small
// high-resolution picture shows, a decode of the refused one would have
// ended before it.
TEST_F(CustomControlsTest, OversizedOrVectorPictureIsRefused) {
  suite_test::WriteFileOrDie(Root() / "img/huge.png", MakePng(3000, 2000, 0.4));
  suite_test::WriteFileOrDie(Root() / "img/huge2.png", MakePng(20, 10, 0.8));
  suite_test::WriteFileOrDie(Root() / "img/vector.png", suite_test::SvgBomb());
  suite_test::WriteFileOrDie(Root() / "img/vector2.png", MakePng(20, 10, 0.8));
  for (const std::string name : {"huge", "vector"}) {
    SCOPED_TRACE(name);
    const std::vector<int> before = decoder_->widths();
    MainStandIn* main = CreateMain(R"(<networkpic name="pic" pos="0,0" url=")" +
                                   Server() + "/img/" + name + R"(.png"/>)");
    ASSERT_TRUE(main);
    auto* pic = main->FindChildByName2<NetWorkPic>("pic");
    EXPECT_EQ(CountRequests("/img/" + name + ".png"), 1);
    SOUI::CRect rect = main->GetWindowRect();
    SOUI::ResizeForScale(main, 200, rect.left, rect.top, 1280, 768);
    ASSERT_TRUE(RunUntil([&] { return pic->GetImage() != nullptr; }));
    EXPECT_EQ(pic->GetImage()->Width(), 20);
    std::vector<int> expected = before;
    expected.push_back(20);
    EXPECT_EQ(decoder_->widths(), expected);
    // Back at 100 the refused picture is not decoded either: the next
    // decode (of the kept high-resolution bytes) is the only one.
    SOUI::ResizeForScale(main, 100, rect.left, rect.top, 1280, 768);
    SOUI::ResizeForScale(main, 200, rect.left, rect.top, 1280, 768);
    expected.push_back(20);
    ASSERT_TRUE(RunUntil([&] { return decoder_->widths() == expected; }))
        << decoder_->widths().size() << " decodes";
    EXPECT_EQ(CountRequests("/img/" + name + ".png"), 1);
    main_.reset();
  }
}

// A picture control whose decode is under way goes at once with its
// window: it leaves the decode to end by itself, and the decode's picture
// is dropped.
TEST_F(CustomControlsTest, PictureControlGoesWithoutWaitingForItsDecode) {
  suite_test::WriteFileOrDie(Root() / "img/held.png", MakePng(30, 10, 0.5));
  decoder_->Hold();
  MainStandIn* main = CreateMain(R"(<networkpic name="pic" pos="0,0" url=")" +
                                 Server() + R"(/img/held.png"/>)");
  ASSERT_TRUE(main);
  ASSERT_TRUE(RunUntil([&] { return decoder_->started() == 1; }));
  // Should the window wait for the decode, only this lets it go on.
  std::atomic<bool> gone{false};
  std::thread release([&] {
    suite_test::WaitUntil([&] { return gone.load(); },
                          std::chrono::seconds(20));
    decoder_->Release();
  });
  main_.reset();
  const bool ended_first = decoder_->widths().empty();
  gone = true;
  release.join();
  EXPECT_TRUE(ended_first) << "the window waited for the decode";
  // The decode ends by itself; its picture goes nowhere.
  EXPECT_TRUE(RunUntil([&] { return decoder_->widths().size() == 1; }));
}

// The age-tip dialog runs modally over the disabled main window; its close
// button ends it with 1, and so does nothing else but a close request of
// the window system (Alt+F4), which ends the run too.
TEST_F(CustomControlsTest, AgeTipDialog) {
  MainStandIn* main = CreateMain("");
  ASSERT_TRUE(main);
  bool main_disabled = false;
  {
    CAgeTipDlg dialog;
    WhenTrue([&] { return dialog.has_drawn(); },
             [&] {
               main_disabled = !main->IsWindowEnabled();
               ClickAt(&dialog, 740 + 17, 25 + 17);
             });
    EXPECT_EQ(RunDialogOver(&dialog, main), 1);
  }
  EXPECT_TRUE(main_disabled);
  EXPECT_TRUE(main->IsWindowEnabled());
  {
    CAgeTipDlg dialog;
    WhenTrue([&] { return dialog.has_drawn(); },
             [&] { gtk_window_close(GTK_WINDOW(dialog.GetWidget())); });
    RunDialogOver(&dialog, main);
    EXPECT_FALSE(dialog.IsModal());
  }
  EXPECT_TRUE(main->IsWindowEnabled());
}

// The famous players' page closes its dialog through "CloseWnd".
TEST_F(CustomControlsTest, FamousPersonDialogClosesFromItsPage) {
  MainStandIn* main = CreateMain("");
  ASSERT_TRUE(main);
  CFamousPersonDlg dialog;
  base::WeakPtr<SOUI::SNativeWnd> alive = dialog.GetWeakPtr();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(40);
  std::function<void()> click_close = [&, alive] {
    // The page's close button, clicked once the page has drawn it and
    // again while the dialog stays; a dialog still open at the deadline
    // ends the run with 0.
    if (!alive.get() || !dialog.IsWindow())
      return;
    if (std::chrono::steady_clock::now() > deadline) {
      dialog.EndDialog(0);
      return;
    }
    auto* view = dialog.FindChildByName2<OpenMBWebView>("famous_view");
    const bool drawn = view && (ViewPixel(view, 1125 - 31, 28) >> 24) != 0;
    if (drawn)
      ClickAt(&dialog, 1125 - 31, 28);
    Later(drawn ? 500 : 50, click_close);
  };
  Later(0, click_close);
  EXPECT_EQ(RunDialogOver(&dialog, main), 1);
  EXPECT_GE(CountRequests("/h5/qv3/mb/hof/qv3/index"), 1);
}

// The first notice dialog of the process shows the code-page advice (the
// locale is UTF-8); closing it from the page destroys it and tells the main
// window; the next one shows the notice page.
TEST_F(CustomControlsTest, NoticeDialogAdviceOnceThenNotice) {
  MainStandIn* main = CreateMain("");
  ASSERT_TRUE(main);
  CNoticeOverviewDlg* board = ShowNoticeDialog(main);
  base::WeakPtr<SOUI::SNativeWnd> first = board->GetWeakPtr();
  ASSERT_TRUE(RunUntil(
      [] { return CountRequests("/h5/qv3/common/client_code_tip/") == 1; }));
  // The page's close button, clicked once when the page has drawn it.
  auto* view = board->FindChildByName2<OpenMBWebView>("webview_notice");
  ASSERT_TRUE(view);
  ASSERT_TRUE(
      RunUntil([&] { return (ViewPixel(view, 940 - 31, 28) >> 24) != 0; }));
  ClickAt(board, 940 - 31, 28);
  EXPECT_TRUE(RunUntil([&] { return main->Count(kUmNoticeClosed) >= 1; }));
  EXPECT_TRUE(RunUntil([&] { return !first.get(); }));
  EXPECT_EQ(main->Count(kUmNoticeClosed), 1);

  base::WeakPtr<SOUI::SNativeWnd> second = ShowNoticeDialog(main)->GetWeakPtr();
  EXPECT_TRUE(
      RunUntil([] { return CountRequests("/h5/qv3/common/notice/") == 1; }));
  EXPECT_EQ(CountRequests("/h5/qv3/common/client_code_tip/"), 1);
  // It goes with its owner.
  main->DestroyWindow();
  EXPECT_TRUE(RunUntil([&] { return !second.get(); }));
}

// A closed notice board takes its web process with it: opening and closing
// it again and again leaves no process behind.
TEST_F(CustomControlsTest, ClosedNoticeBoardsLeaveNoWebProcess) {
  MainStandIn* main = CreateMain("");
  ASSERT_TRUE(main);
  constexpr int kOpenings = 6;
  for (int i = 0; i < kOpenings; ++i) {
    const int notices = CountNoticePages();
    base::WeakPtr<SOUI::SNativeWnd> board =
        ShowNoticeDialog(main)->GetWeakPtr();
    ASSERT_TRUE(RunUntil([&] { return CountNoticePages() > notices; }));
    EXPECT_GE(CountWebProcesses(), 1);
    board->PostMessage(SOUI::WM_CLOSE, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return !board.get(); }));
  }
  EXPECT_EQ(main->Count(kUmNoticeClosed), kOpenings);
  EXPECT_TRUE(RunUntil([] { return CountWebProcesses() <= 1; }))
      << CountWebProcesses() << " web processes";
}

// A dialog whose page does not load closes as if its page had closed it;
// a page that fails in the main window leaves the main window open.
TEST_F(CustomControlsTest, DialogsWhosePageFailsClose) {
  MainStandIn* main =
      CreateMain(R"(<mbWebView name="strip" pos="0,0" size="300,100" url=")" +
                 Server() + R"(/controls/missing_strip.html"/>)");
  ASSERT_TRUE(main);
  app_->SetString("url_famous", Server() + "/controls/missing_famous.html");
  {
    CFamousPersonDlg dialog;
    // Only a dialog that stays open is closed here (which ends its wait for
    // the page too), and the run fails.
    base::WeakPtr<SOUI::SNativeWnd> alive = dialog.GetWeakPtr();
    Later(30000, [alive] {
      if (SOUI::SNativeWnd* open = alive.get()) {
        ADD_FAILURE() << "the famous players' dialog stayed";
        open->PostMessage(SOUI::WM_CLOSE, 0, 0);
      }
    });
    EXPECT_EQ(RunDialogOver(&dialog, main), 1);
  }
  EXPECT_EQ(CountRequests("/controls/missing_famous.html"), 1);

  const int closed = main->Count(kUmNoticeClosed);
  base::WeakPtr<SOUI::SNativeWnd> notice = ShowNoticeDialog(main)->GetWeakPtr();
  static_cast<SOUI::SHostWnd*>(notice.get())
      ->FindChildByName("webview_notice")
      ->SetAttribute("url", Server() + "/controls/missing_notice.html", false);
  EXPECT_TRUE(RunUntil([&] { return !notice.get(); }));
  EXPECT_EQ(main->Count(kUmNoticeClosed), closed + 1);

  EXPECT_GE(CountRequests("/controls/missing_strip.html"), 1);
  EXPECT_EQ(main->Count(SOUI::WM_CLOSE), 0);
  EXPECT_TRUE(main->IsWindowVisible());
}

// A dialog whose page never comes (the server holds it), comes as a file
// to save or never paints (a script of its head is held) closes within the
// library's bound, unseen, as if its page had closed it; the main window
// then takes a click.
TEST_F(CustomControlsTest, DialogsWithoutAPageCloseInTime) {
  MainStandIn* main = CreateMain(
      R"(<button name="btn_probe" pos="600,600" size="200,60" text="probe"/>)");
  ASSERT_TRUE(main);
  const std::string famous_page = "/h5/qv3/mb/hof/qv3/index";
  suite_test::WriteFileOrDie(Root() / "_rules.json",
                             R"({"/controls/never.html": {"hold": true},
          "/controls/never.js": {"hold": true},
          "/h5/qv3/mb/hof/qv3/index": {"content_type":
                                       "application/octet-stream"}})");
  suite_test::WriteFileOrDie(
      Root() / "controls/no_paint.html",
      "<!doctype html><html><head><script src='/controls/never.js'></script>"
      "</head><body style='background:#08f'>never drawn</body></html>");
  const fs::path dir = suite_test::ArtifactDir("launcher_ui");
  struct Case {
    std::string url;
    std::string path;
  } cases[] = {
      {Server() + "/controls/never.html", "/controls/never.html"},
      {Server() + famous_page, famous_page},
      {Server() + "/controls/no_paint.html", "/controls/no_paint.html"},
  };
  for (const Case& c : cases) {
    app_->SetString("url_famous", c.url);
    const int requests = CountRequests(c.path);
    const auto start = std::chrono::steady_clock::now();
    bool seen = false;
    {
      CFamousPersonDlg dialog;
      base::WeakPtr<SOUI::SNativeWnd> alive = dialog.GetWeakPtr();
      // Only a dialog that stays is closed here (which ends its wait for
      // the page too); the time taken fails the case.
      Later(40000, [alive] {
        if (SOUI::SNativeWnd* open = alive.get())
          open->PostMessage(SOUI::WM_CLOSE, 0, 0);
      });
      // Looks for the dialog on screen as long as it lives.
      std::function<void()> look = [this, &seen, alive, &look] {
        if (!alive.get())
          return;
        seen = seen || suite_test::WindowShown("famous");
        Later(100, look);
      };
      Later(0, look);
      EXPECT_EQ(RunDialogOver(&dialog, main), 1) << c.url;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(30))
        << c.url;
    EXPECT_FALSE(seen) << c.url;
    EXPECT_EQ(CountRequests(c.path), requests + 1) << c.url;
    EXPECT_TRUE(main->IsWindowEnabled());
  }

  // The notice board whose page never comes goes the same way.
  const int closed = main->Count(kUmNoticeClosed);
  base::WeakPtr<SOUI::SNativeWnd> notice = ShowNoticeDialog(main)->GetWeakPtr();
  static_cast<SOUI::SHostWnd*>(notice.get())
      ->FindChildByName("webview_notice")
      ->SetAttribute("url", Server() + "/controls/never.html", false);
  EXPECT_TRUE(RunUntil([&] { return !notice.get(); }, 30));
  EXPECT_EQ(main->Count(kUmNoticeClosed), closed + 1);

  std::remove((Root() / "_rules.json").c_str());
  ClickAt(main, 700, 630);
  EXPECT_TRUE(RunUntil([&] {
    return std::count(main->commands.begin(), main->commands.end(),
                      "btn_probe") == 1;
  }));
  app_->SetString("url_famous", Server() + famous_page);
}

// While its page is held back the notice board is not on screen, nor
// anything of it over the main window; it shows with its page.
TEST_F(CustomControlsTest, NoticeBoardShowsWithItsPage) {
  MainStandIn* main = CreateMain("");
  ASSERT_TRUE(main);
  suite_test::WriteFileOrDie(Root() / "_rules.json",
                             R"({"/h5/qv3/common/notice/": {"hold": true},
          "/h5/qv3/common/client_code_tip/": {"hold": true}})");
  const int pages = CountNoticePages();
  base::WeakPtr<SOUI::SNativeWnd> board = ShowNoticeDialog(main)->GetWeakPtr();
  ASSERT_TRUE(RunUntil([&] { return CountNoticePages() > pages; }));
  const SOUI::CRect rect = board->GetWindowRect();
  const fs::path dir = suite_test::ArtifactDir("launcher_ui");
  const fs::path held = dir / "notice_board_page_held.png";
  ASSERT_TRUE(suite_test::Screenshot(held));
  EXPECT_FALSE(board->IsWindowVisible());
  EXPECT_FALSE(suite_test::WindowShown("notice"));
  EXPECT_EQ(ScreenPixel(held, rect.CenterPoint().x, rect.CenterPoint().y),
            kMainGreen)
      << held;

  std::remove((Root() / "_rules.json").c_str());
  EXPECT_TRUE(
      RunUntil([&] { return board.get() && board->IsWindowVisible(); }));
  ASSERT_TRUE(board.get());
  const fs::path shown = dir / "notice_board_with_page.png";
  EXPECT_TRUE(RunUntil([&] {
    return suite_test::Screenshot(shown) &&
           ScreenPixel(shown, rect.CenterPoint().x, rect.CenterPoint().y) !=
               kMainGreen;
  })) << shown;
  board->PostMessage(SOUI::WM_CLOSE, 0, 0);
  EXPECT_TRUE(RunUntil([&] { return !board.get(); }));
}

// At scale 200 (window system scale 2 on a screen whose smaller side
// exceeds 1920 pixels) the dialogs are twice their design sizes.
TEST_F(CustomControlsTest, Scale200DialogSizes) {
  MainStandIn* main = CreateMain("");
  ASSERT_TRUE(main);
  SOUI::UpdateDpiFollowFlag(main);
  ASSERT_TRUE(SOUI::GetDpiFollowFlag());
  struct Case {
    std::unique_ptr<SOUI::SHostDialog> dialog;
    int width;
    int height;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CAgeTipDlg>(), 1596, 1182});
  cases.push_back({std::make_unique<CFamousPersonDlg>(), 2250, 1340});
  cases.push_back({std::make_unique<CNoticeOverviewDlg>(), 1880, 1160});
  for (Case& c : cases) {
    ASSERT_TRUE(c.dialog->Create(main));
    c.dialog->SendMessage(SOUI::WM_INITDIALOG, 0, 0);
    SOUI::CRect rect = c.dialog->GetWindowRect();
    EXPECT_EQ(rect.Width(), c.width);
    EXPECT_EQ(rect.Height(), c.height);
    EXPECT_EQ(c.dialog->GetScale(), 200);
    c.dialog->DestroyWindow();
  }
  // The notice dialog deletes itself after its window's final message.
  base::WeakPtr<SOUI::SNativeWnd> notice = cases.back().dialog->GetWeakPtr();
  static_cast<void>(cases.back().dialog.release());
  EXPECT_TRUE(RunUntil([&] { return !notice.get(); }));
  cases.clear();
}

// With the window system's scale 2, a page's CSS pixel is one pixel of the
// window's layout, at layout scale 100 and 200 alike.
TEST_F(CustomControlsTest, Scale200PagesFollowTheLayoutNotTheDisplay) {
  suite_test::WriteFileOrDie(
      Root() / "controls/box.html",
      "<!doctype html><body style='margin:0;background:transparent'><div "
      "style='position:absolute;left:0;top:0;width:100px;height:50px;"
      "background:rgb(255,0,0)'></div>");
  MainStandIn* main =
      CreateMain(R"(<mbWebView name="view" pos="0,0" size="400,120" url=")" +
                 Server() + R"(/controls/box.html"/>)");
  ASSERT_TRUE(main);
  ASSERT_EQ(main->GetScaleFactor(), 2);
  ASSERT_EQ(main->GetScale(), 100);
  auto* view = main->FindChildByName2<OpenMBWebView>("view");
  const auto box_is_100_by_50 = [&] {
    return ViewPixel(view, 90, 40) == 0xFFFF0000u &&
           ViewPixel(view, 110, 40) == 0 && ViewPixel(view, 90, 60) == 0;
  };
  EXPECT_TRUE(RunUntil(box_is_100_by_50));

  const SOUI::CRect rect = main->GetWindowRect();
  SOUI::ResizeForScale(main, 200, rect.left, rect.top, 1280, 768);
  ASSERT_EQ(view->GetWindowRect().Width(), 800);
  EXPECT_TRUE(RunUntil([&] {
    return CountRequests("/controls/box.html") == 2 && box_is_100_by_50();
  }));
}

// Run from a folder without miniblink.dll: one message box says so, the
// control stays inert, and a dialog that shows only its page closes.
TEST_F(CustomControlsTest, MissingLibraryLeavesTheViewInert) {
  bool box_seen = false;
  Later(500, [&] {
    std::string box = suite_test::WaitForWindow("miniblink.dll");
    box_seen = !box.empty();
    if (box_seen)
      suite_test::PressKey(box, "Return");
  });
  MainStandIn* main = CreateMain(
      R"(<mbWebView name="view" pos="0,0" size="300,100" url=")" + Server() +
      R"(/controls/none.html"/><mbWebView name="second" pos="0,100"
      size="300,100"/>)");
  ASSERT_TRUE(main);
  EXPECT_TRUE(box_seen);
  EXPECT_FALSE(BindMiniblink().usable);
  auto* view = main->FindChildByName2<OpenMBWebView>("view");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->view(), 0);
  view->SSendMessage(SOUI::WM_LBUTTONDOWN, 1, SOUI::MAKELPARAM(10, 10));
  view->SSendMessage(SOUI::WM_LBUTTONUP, 0, SOUI::MAKELPARAM(10, 10));
  view->SSendMessage(SOUI::WM_KEYDOWN, 0x41, 0);
  view->LoadUrl(u"https://127.0.0.1:1/x.html");
  RunFor(500);
  EXPECT_EQ(CountRequests("/controls/none.html"), 0);
  EXPECT_FALSE(suite_test::WindowShown("miniblink.dll"));

  // A dialog that can have no page closes, unseen, and frees the main
  // window.
  {
    CFamousPersonDlg dialog;
    EXPECT_EQ(RunDialogOver(&dialog, main), 1);
  }
  EXPECT_TRUE(main->IsWindowEnabled());
}

// Runs this program from `dir`, laid out with miniblink.dll and a
// settings.ini; its exit code.
int RunLaidOut(const fs::path& dir,
               const std::string& filter,
               const suite_test::TestServer& server,
               const fs::path& home,
               bool high_dpi,
               bool with_library = true) {
  fs::create_directories(dir);
  std::error_code ec;
  fs::create_hard_link(fs::read_symlink("/proc/self/exe"),
                       dir / "custom_controls_tests", ec);
  if (ec)
    return 1;
  if (with_library) {
    fs::create_hard_link(fs::path(SUITE_BIN_DIR) / "miniblink.dll",
                         dir / "miniblink.dll", ec);
    if (ec)
      fs::copy_file(fs::path(SUITE_BIN_DIR) / "miniblink.dll",
                    dir / "miniblink.dll");
  }
  suite_test::WriteFileOrDie(
      dir / "settings.ini",
      "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
          "\n[launcher]\nofficialHost=" + server.host() + "\nmakerHost=" +
          server.host() + "\nimageHost=" + server.host() + "\n");
  // The desktop's browser: a handler that records what it is asked to
  // open.
  const fs::path opened = home / "opened.log";
  suite_test::WriteFileOrDie(
      home / "data/applications/recorder.desktop",
      "[Desktop Entry]\nType=Application\nName=Recorder\n"
      "Exec=/bin/sh -c 'echo \"$1\" >> " +
          opened.string() +
          "' sh %u\n"
          "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  suite_test::WriteFileOrDie(
      home / "config/mimeapps.list",
      "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
      "x-scheme-handler/https=recorder.desktop\n");
  for (const char* sub : {"cache", "data_home"})
    fs::create_directories(home / sub);
  setenv(kLayoutEnv, "1", 1);
  setenv(kServerEnv, server.base_url().c_str(), 1);
  setenv(kRootEnv, server.root().c_str(), 1);
  setenv(kOpenedLogEnv, opened.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  // The recording handler first; the system's data (MIME types, schemas)
  // after it.
  setenv("XDG_DATA_DIRS",
         ((home / "data").string() + ":/usr/local/share:/usr/share").c_str(),
         1);
  setenv("XDG_DATA_HOME", (home / "data_home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (home / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GDK_SCALE", high_dpi ? "2" : "1", 1);
  return suite_test::RunProgram(
      {(dir / "custom_controls_tests").string(), "--gtest_filter=" + filter},
      600, dir);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv(kLayoutEnv)) {
    setlocale(LC_ALL, "");
    gtk_init(&argc, &argv);
    return RUN_ALL_TESTS();
  }
  std::string filter = testing::GTEST_FLAG(filter);
  if (filter == "*")
    filter.clear();
  suite_test::XDisplay display;
  if (!display.Start(3840, 2160)) {
    fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  suite_test::TestServer server;
  if (!server.Start()) {
    fprintf(stderr, "the test server did not start\n");
    return 1;
  }
  if (suite_test::RunProgram(
          {"/bin/bash",
           std::string(SUITE_SOURCE_DIR) + "/tests/support/demo_web/publish.sh",
           server.root().string()}) != 0) {
    fprintf(stderr, "the demo pages were not published\n");
    return 1;
  }
  suite_test::ScopedTempDir temp;
  int rc = 0;
  if (filter.find("Scale200") == std::string::npos &&
      filter.find("MissingLibrary") == std::string::npos) {
    rc = RunLaidOut(temp.path() / "scale100",
                    filter.empty() ? "-*Scale200*:*MissingLibrary*" : filter,
                    server, temp.path() / "home100", false);
  }
  if (filter.empty() || filter.find("MissingLibrary") != std::string::npos) {
    int missing = RunLaidOut(temp.path() / "no_library", "*MissingLibrary*",
                             server, temp.path() / "home_none", false, false);
    if (rc == 0)
      rc = missing;
  }
  if (filter.empty() || filter.find("Scale200") != std::string::npos) {
    int high = RunLaidOut(temp.path() / "scale200", "*Scale200*", server,
                          temp.path() / "home200", true);
    if (rc == 0)
      rc = high;
  }
  return rc;
}
