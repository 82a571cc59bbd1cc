// The toolkit's real windows under a private X server: pointer input as
// the display delivers it, a translucent window on a screen without a
// compositing manager, message boxes answered as a user does while posted
// tasks keep running, modal dialogs over a real owner, and the scale class
// of the monitor.

#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/bind.h"
#include "base/location.h"
#include "base/run_loop.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "platform/message_box.h"
#include "soui/app.h"
#include "soui/dpi.h"
#include "soui/host_wnd.h"
#include "soui/modal_loop.h"
#include "soui/skin.h"
#include "soui/toolkit_test_support.h"
#include "soui/window.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display.h"

namespace SOUI {
namespace {

class WindowTest : public ToolkitTest {
 protected:
  WindowTest() : ToolkitTest(WindowSystem::kGtk) {}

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
    ToolkitTest::SetUp();
  }

  static suite_test::XDisplay* display_;
};

suite_test::XDisplay* WindowTest::display_ = nullptr;

// The pointer as the display moves and clicks it hovers and clicks the
// controls under it.
TEST_F(WindowTest, PointerInputOfTheDisplay) {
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
  ASSERT_TRUE(RunUntil([&] { return host.has_drawn(); }));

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

  // A disabled button takes no click: the click on btn_a that follows is
  // the next command.
  host.FindChildByName("btn_b")->EnableWindow(false);
  std::thread again([&] {
    suite_test::ClickInWindow(id, 70, 20);
    suite_test::ClickInWindow(id, 30, 25);
  });
  EXPECT_TRUE(RunUntil([&] { return host.commands.size() == 2; }));
  again.join();
  EXPECT_EQ((std::vector<std::string>{"btn_b", "btn_a"}), host.commands);

  suite_test::Screenshot(std::filesystem::path(SUITE_TEST_DIR) /
                         "artifacts/soui_test_window.png");
  host.DestroyWindow();
}

// A screen without a compositing manager shows no alpha: a translucent
// window there shows the opaque background where its layout paints
// nothing, never black.
// A window over the test window ("Cover", of the same layout and place)
// that goes when its btn_a is clicked, the way the launcher's dialogs go
// when their page's close button is clicked.
enum class CoverEnd {
  // A modeless window destroyed at once (the notice board).
  kDestroy,
  // A modal dialog whose run ends (the famous players' dialog).
  kEndModal,
  // A page that asked to drag the window by a press whose release has
  // already come, then closed it.
  kDragRequestThenDestroy,
};

class Cover : public SHostDialog {
 public:
  explicit Cover(CoverEnd end) : SHostDialog(kTestLayout), end_(end) {}

  bool OnEvent(EventArgs* event) override {
    if (event->GetID() != EVT_CMD || event->nameFrom != "btn_a")
      return false;
    switch (end_) {
      case CoverEnd::kDestroy:
        DestroyWindow();
        break;
      case CoverEnd::kEndModal:
        EndDialog(1);
        break;
      case CoverEnd::kDragRequestThenDestroy:
        PostMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        PostMessage(WM_CLOSE);
        break;
    }
    return true;
  }
  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_CLOSE) {
      DestroyWindow();
      return 0;
    }
    return SHostDialog::DefWindowProc(msg, wp, lp);
  }

 private:
  const CoverEnd end_;
};

// The first click after a covering window closes acts on the control under
// it, also when the pointer's motion and the press come in one batch and
// the UI thread takes them together with the window's destruction (a busy
// machine).
TEST_F(WindowTest, FirstClickAfterACoveringWindowCloses) {
  struct Case {
    const char* name;
    CoverEnd end;
    // The UI thread takes no event from the cover's end until the click
    // has been made.
    bool busy;
  } cases[] = {
      {"destroyed", CoverEnd::kDestroy, false},
      {"destroyed, busy", CoverEnd::kDestroy, true},
      {"modal", CoverEnd::kEndModal, false},
      {"modal, busy", CoverEnd::kEndModal, true},
      {"late drag request", CoverEnd::kDragRequestThenDestroy, false},
      {"late drag request, busy", CoverEnd::kDragRequestThenDestroy, true},
  };
  const auto shots = suite_test::ArtifactDir("soui");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost main;
    ASSERT_TRUE(main.Create(nullptr, 100, 100));
    main.ShowWindow(SW_SHOWNORMAL);
    const std::string main_id = suite_test::WaitForWindow("Test Window");
    ASSERT_FALSE(main_id.empty());
    Cover cover(c.end);
    ASSERT_TRUE(cover.Create(&main, 100, 100));
    cover.SetWindowText("Cover");
    std::atomic<bool> clicked{false};
    std::thread hands([&] {
      const std::string cover_id = suite_test::WaitForWindow("Cover");
      suite_test::ScreenshotOfPaintedWindow(cover_id, shots / "cover.png");
      suite_test::ClickInWindow(cover_id, 30, 25);  // its btn_a
      if (suite_test::WaitForWindowGone("Cover"))
        suite_test::MoveAndClickInWindow(main_id, 75, 25);  // btn_b
      clicked = true;
    });
    if (c.end == CoverEnd::kEndModal) {
      EXPECT_EQ(1, cover.DoModal(&main));
    } else {
      cover.ShowWindow(SW_SHOWNORMAL);
      EXPECT_TRUE(RunUntil([&] { return !cover.IsWindow(); }));
    }
    if (c.busy) {
      gdk_display_flush(gdk_display_get_default());
      EXPECT_TRUE(suite_test::WaitUntil([&] { return clicked.load(); },
                                        std::chrono::seconds(60)));
    }
    EXPECT_TRUE(RunUntil([&] { return !main.commands.empty(); }));
    hands.join();
    EXPECT_EQ(std::vector<std::string>{"btn_b"}, main.commands);
    main.DestroyWindow();
    EXPECT_TRUE(
        RunUntil([] { return !suite_test::WindowExists("Test Window"); }));
  }
}

// A press that lands on a covering window which goes before the release
// leaves nothing behind: the next click on the window under it counts.
TEST_F(WindowTest, PressOnAWindowThatGoesBeforeTheRelease) {
  TestHost main;
  ASSERT_TRUE(main.Create(nullptr, 100, 100));
  main.ShowWindow(SW_SHOWNORMAL);
  const std::string main_id = suite_test::WaitForWindow("Test Window");
  ASSERT_FALSE(main_id.empty());
  Cover cover(CoverEnd::kDestroy);
  ASSERT_TRUE(cover.Create(&main, 100, 100));
  cover.SetWindowText("Cover");
  cover.ShowWindow(SW_SHOWNORMAL);
  std::atomic<bool> released{false};
  std::thread hands([&] {
    const std::string cover_id = suite_test::WaitForWindow("Cover");
    suite_test::PressInWindow(cover_id, 30, 25);
    if (suite_test::WaitForWindowGone("Cover")) {
      suite_test::ReleaseButton();
      released = true;
      suite_test::MoveAndClickInWindow(main_id, 75, 25);
    }
  });
  ASSERT_TRUE(RunUntil([&] {
    return cover.FindChildByName("btn_a")->GetDrawState() == kStatePushDown;
  }));
  cover.DestroyWindow();
  EXPECT_TRUE(RunUntil([&] { return !main.commands.empty(); }));
  hands.join();
  EXPECT_TRUE(released);
  EXPECT_EQ(std::vector<std::string>{"btn_b"}, main.commands);
  main.DestroyWindow();
}

// A press on the caption drags the window while the button is held.
TEST_F(WindowTest, CaptionDragMovesTheWindow) {
  struct DragHost : TestHost {
    bool ProcessWindowMessage(HWND hwnd,
                              UINT msg,
                              WPARAM wp,
                              LPARAM lp,
                              LRESULT& result) override {
      if (msg == WM_SYSCOMMAND)
        ++drags;
      return TestHost::ProcessWindowMessage(hwnd, msg, wp, lp, result);
    }
    std::atomic<int> drags{0};
  } host;
  ASSERT_TRUE(host.Create(nullptr, 100, 100));
  host.ShowWindow(SW_SHOWNORMAL);
  const std::string id = suite_test::WaitForWindow("Test Window");
  ASSERT_FALSE(id.empty());
  std::atomic<bool> moved{false}, done{false};
  std::thread hands([&] {
    suite_test::PressInWindow(id, 300, 250);
    if (suite_test::WaitUntil([&] { return host.drags > 0; },
                              std::chrono::seconds(30))) {
      suite_test::MoveInWindow(id, 340, 270);
    }
    suite_test::ReleaseButton();
    moved = suite_test::WaitUntil(
        [&] {
          int x = 0, y = 0, w = 0, h = 0;
          return suite_test::WindowGeometry(id, &x, &y, &w, &h) && x == 140 &&
                 y == 120;
        },
        std::chrono::seconds(30));
    done = true;
  });
  EXPECT_TRUE(RunUntil([&] { return done.load(); }));
  hands.join();
  EXPECT_EQ(1, host.drags);
  EXPECT_TRUE(moved);
  host.DestroyWindow();
}

TEST_F(WindowTest, TranslucentWindowWithoutCompositorIsNeverBlack) {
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

  SHostWnd host(kInsetLayout);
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
    if (RunUntil([&] {
          if (!suite_test::Screenshot(png))
            return false;
          seen[0] = suite_test::PixelAt(png, x + 100, y + 60);
          seen[1] = suite_test::PixelAt(png, x + 5, y + 5);
          seen[2] = suite_test::PixelAt(png, x + 190, y + 110);
          return seen[0] == face && seen[1] == margin && seen[2] == corner;
        })) {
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

// Presses `key` in the message box titled `caption` once it shows.
std::thread AnswerBox(const std::string& caption,
                      const std::string& key,
                      std::atomic<bool>* seen) {
  return std::thread([caption, key, seen] {
    const std::string id = suite_test::WaitForWindow(caption);
    if (id.empty())
      return;
    *seen = true;
    // Once it has painted, it takes keys.
    suite_test::ScreenshotOfPaintedWindow(
        id, suite_test::ArtifactDir("soui") / "message_box.png");
    suite_test::PressKey(id, key);
  });
}

TEST_F(WindowTest, MessageBoxAnswersAndKeepsTasksRunning) {
  struct Case {
    const char* key;
    unsigned type;
    int result;
  } cases[] = {
      {"Return", platform::MB_OKCANCEL, platform::IDOK},
      {"Escape", platform::MB_OKCANCEL, platform::IDCANCEL},
      {"Escape", platform::MB_OK, platform::IDOK},
      {"Return", platform::MB_YESNO | platform::MB_DEFBUTTON2, platform::IDNO},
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

TEST_F(WindowTest, ModalDialogDisablesItsOwnerAndEnds) {
  TestHost owner;
  ASSERT_TRUE(owner.Create(nullptr));
  owner.ShowWindow(SW_SHOWNORMAL);
  struct Dialog : SHostDialog {
    Dialog() : SHostDialog(kTestLayout) {}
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
  // Runs inside the modal run.
  loop_.task_runner()->PostTask(FROM_HERE, [&] {
    owner_disabled = !owner.IsWindowEnabled();
    dialog.EndDialog(5);
    dialog.EndDialog(6);  // a second end does nothing
  });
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
TEST_F(WindowTest, QuitRequestEndsModalLoopAndTheLoopAroundIt) {
  {
    PostQuitMessage();
    base::RunLoop first;
    first.Run();
  }

  TestHost owner;
  ASSERT_TRUE(owner.Create(nullptr));
  owner.ShowWindow(SW_SHOWNORMAL);
  SHostDialog dialog(kTestLayout);
  bool modal_returned = false;
  bool timed_out = false;
  base::RunLoop outer;
  loop_.task_runner()->PostTask(FROM_HERE, [&] {
    // Runs inside the modal run.
    loop_.task_runner()->PostTask(FROM_HERE, [] { PostQuitMessage(); });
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
  EXPECT_TRUE(RunUntil([&] { return ran; }));
  owner.DestroyWindow();
}

TEST_F(WindowTest, ScreenScaleClassOfTheMonitor) {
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
