// What the toolkit's tests share: an application with a small UI
// definition (fonts, strings, colours, image-list skins at both scales)
// and two layouts, on the window system the test chooses, with its loop.

#ifndef SOUI_TOOLKIT_TEST_SUPPORT_H_
#define SOUI_TOOLKIT_TEST_SUPPORT_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/message_loop/message_loop.h"
#include "soui/app.h"
#include "soui/host_wnd.h"

namespace SOUI {

// XML_TEST: a translucent 400 × 300 window "Test Window" with a caption,
// a background skin, a row of two image buttons (btn_a with a tip, btn_b
// animated), a column with a text and a progress bar, and a hidden
// window.
// XML_INSET: a translucent 200 × 120 window "Inset Window" that paints
// only a panel ("face", #204060) inset by 20, and a hidden red square
// ("late", #A03020) in its top-left corner.
inline constexpr char kTestLayout[] = "LAYOUT:XML_TEST";
inline constexpr char kInsetLayout[] = "LAYOUT:XML_INSET";

// The colours the skins paint, as 0xRRGGBB: the scale-100 and scale-200
// backgrounds, and the three frames (normal, hover, pushed) of the
// buttons.
inline constexpr uint32_t kBackground100 = 0x333333;
inline constexpr uint32_t kBackground200 = 0x336633;
inline constexpr uint32_t kButtonFrames[] = {0x333333, 0x663333, 0x993333};

// A host of XML_TEST that records the commands of its event map, the
// WM_USER + 1 messages it gets (answering 7), and the keys that no
// control took.
class TestHost : public SHostWnd {
 public:
  TestHost() : SHostWnd(kTestLayout) {}
  bool OnEvent(EventArgs* event) override;
  bool ProcessWindowMessage(HWND hwnd,
                            UINT msg,
                            WPARAM wp,
                            LPARAM lp,
                            LRESULT& result) override;
  bool OnHostKeyDown(unsigned windows_key) override;

  std::vector<std::string> commands;
  std::vector<int> user_messages;
  std::vector<unsigned> host_keys;
};

// Pictures decoded off the UI thread: their widths and the threads.
struct OffThreadDecodes {
  std::mutex lock;
  std::vector<int> widths;
  std::vector<std::thread::id> threads;
};

class ToolkitTest : public testing::Test {
 protected:
  explicit ToolkitTest(WindowSystem window_system)
      : window_system_(window_system) {}

  void SetUp() override;
  void TearDown() override;

  // Runs the loop for `ms` milliseconds (for checks that nothing more
  // happens).
  void RunFor(int ms);
  // Runs the loop until `done` or 60 s; whether `done`.
  bool RunUntil(const std::function<bool()>& done);

  const WindowSystem window_system_;
  // The width of every image decoded on the UI thread, in order, and of
  // those decoded away from it.
  std::vector<int> decoded_widths_;
  OffThreadDecodes off_thread_;
  base::ShadowingAtExitManager at_exit_;
  base::MessageLoopForUI loop_;
  SObjectDefaultRegister reg_;
  std::shared_ptr<IRenderFactory> render_;
  std::unique_ptr<SApplication> app_;
};

// Tests of offscreen windows run without a display: these fail when the
// environment names one, or when GDK has opened one.
// A toolkit test on offscreen windows: no display is named in the
// environment before it, none is opened during it, and GLib criticals
// abort it.
class OffscreenToolkitTest : public ToolkitTest {
 protected:
  OffscreenToolkitTest() : ToolkitTest(WindowSystem::kOffscreen) {}
  void SetUp() override;
  void TearDown() override;
};

testing::AssertionResult NoDisplayInEnvironment();
testing::AssertionResult NoDisplayOpened();
// Makes GLib's criticals (such as GDK's when it is asked about a display
// that is not there) end the process.
void AbortOnCriticals();

}  // namespace SOUI

#endif  // SOUI_TOOLKIT_TEST_SUPPORT_H_
