// Windows on a display of GDK scale 2 (a private X server): message boxes
// and tool tips are drawn at the layout scale of the window they belong
// to, whatever the display's scale.

#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "platform/message_box.h"
#include "soui/app.h"
#include "soui/host_wnd.h"
#include "soui/message_box.h"
#include "tests/support/x_display.h"

namespace SOUI {
namespace {

constexpr char kUiDef[] = R"(<uidef><font face="微软雅黑" size="12"/></uidef>)";

constexpr char kLayout[] = R"(<SOUI title="Owner" width="200" height="100">
  <root colorBkgnd="#FFFFFF">
    <window name="tipped" pos="10,10" size="80,30" colorBkgnd="#204060"
            tip="提示文字"/>
  </root>
</SOUI>)";

class HiDpiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before GTK opens the display.
    setenv("GDK_SCALE", "2", 1);
    display_ = new suite_test::XDisplay();
    ASSERT_TRUE(display_->Start(3840, 2160));
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    app_ = std::make_unique<SApplication>(CreateRenderFactory(), "/tmp",
                                          "TEST_HOST", reg_);
    auto res = std::make_unique<SResProviderMem>();
    res->Add("uidef", "xml_init", kUiDef);
    res->Add("LAYOUT", "XML_OWNER", kLayout);
    ASSERT_TRUE(app_->AddResProvider(std::move(res), "uidef:xml_init"));
  }

  static suite_test::XDisplay* display_;
  base::ShadowingAtExitManager at_exit_;
  base::MessageLoopForUI loop_;
  SObjectDefaultRegister reg_;
  std::unique_ptr<SApplication> app_;
};

suite_test::XDisplay* HiDpiTest::display_ = nullptr;

TEST_F(HiDpiTest, BoxesAndTipsTakeTheirWindowsLayoutScale) {
  // Device sizes by layout scale.
  std::map<int, int> box_widths, tip_heights;
  for (int scale : {100, 200}) {
    SCOPED_TRACE(scale);
    SHostWnd owner("LAYOUT:XML_OWNER");
    owner.SetScale(scale);
    ASSERT_TRUE(owner.Create(nullptr, 100, 100));
    ASSERT_EQ(2, owner.GetScaleFactor());
    owner.ShowWindow(SW_SHOWNORMAL);
    const std::string id = suite_test::WaitForWindow("Owner");
    ASSERT_FALSE(id.empty());

    // The tip of the control under the pointer; the UI loop runs while
    // the hands wait for it.
    int x = 0, y = 0, w = 0, h = 0;
    std::atomic<bool> done{false};
    std::thread hover([&] {
      suite_test::MoveInWindow(id, 40, 30);
      suite_test::MoveInWindow(id, 50, 32);
      const std::string tip = suite_test::WaitForWindow("提示文字");
      if (!tip.empty())
        suite_test::WindowGeometry(tip, &x, &y, &w, &h);
      suite_test::MoveInWindow(id, 300, 150);
      done = true;
    });
    while (!done) {
      base::RunLoop step;
      loop_.task_runner()->PostDelayedTask(
          FROM_HERE, step.QuitClosure(), base::TimeDelta::FromMilliseconds(25));
      step.Run();
    }
    hover.join();
    tip_heights[scale] = h;

    // A message box over the window.
    int box_w = 0;
    std::thread hands([&] {
      const std::string box = suite_test::WaitForWindow("提示");
      int bx = 0, by = 0, bh = 0;
      if (!box.empty() &&
          suite_test::WindowGeometry(box, &bx, &by, &box_w, &bh)) {
        suite_test::PressKey(box, "Return");
      }
    });
    SMessageBox(&owner, u"继续吗？", u"提示", platform::MB_OK);
    hands.join();
    box_widths[scale] = box_w;
    owner.DestroyWindow();
  }
  // The box is 400 layout units wide.
  EXPECT_EQ(400, box_widths[100]);
  EXPECT_EQ(800, box_widths[200]);
  // A 12-unit text with padding: under 36 device pixels at scale 100 (a
  // tip at the display's scale 2 would be over 40), twice that at 200.
  EXPECT_GT(tip_heights[100], 12);
  EXPECT_LT(tip_heights[100], 36);
  EXPECT_NEAR(2 * tip_heights[100], tip_heights[200], 3);
}

}  // namespace
}  // namespace SOUI
