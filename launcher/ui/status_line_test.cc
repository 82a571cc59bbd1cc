// The status line on an offscreen window at both scales: what the control
// is given and what it draws.

#include "launcher/ui/status_line.h"

#include <string>

#include <gtest/gtest.h>

#include "base/strings/utf_string_conversions.h"
#include "soui/dpi.h"
#include "soui/offscreen_window.h"
#include "soui/toolkit_test_support.h"
#include "soui/window.h"
#include "tests/support/x_display.h"

namespace SOUI {
namespace {

// What the download worker reports when the server has gone away, behind
// the task's "下载失败 ".
constexpr char16_t kFailure[] =
    u"下载失败 Couldn't connect to server (Failed to connect to 127.0.0.1 "
    u"port 25661 after 1 ms: Couldn't connect to server) for "
    u"https://127.0.0.1:25661/pc/qvmini-2.0.7.7z.001";

using StatusLineTest = OffscreenToolkitTest;

// Where the text that `line` shows is drawn, against its box.
testing::AssertionResult DrawnWithin(const SWindow* line) {
  const CRect ink = line->GetTextInkRect();
  const CRect& box = line->GetWindowRect();
  if (ink.left >= box.left && ink.right <= box.right)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "\"" << base::UTF16ToUTF8(line->GetWindowText()) << "\" ink "
         << ink.left << ".." << ink.right << " box " << box.left << ".."
         << box.right;
}

TEST_F(StatusLineTest, KeepsTheStartAndEndsLongTextsInAnEllipsis) {
  TestHost host;
  ASSERT_TRUE(host.Create(nullptr));
  SWindow* line = host.FindChildByName("label");
  ASSERT_TRUE(line);
  for (int scale : {100, 200}) {
    SCOPED_TRACE(scale);
    ResizeForScale(&host, scale, 0, 0, 400, 300);

    // Texts that fit are shown as they are.
    for (const char16_t* text : {u"下载失败", u"hello", u""}) {
      SetStatusLineText(line, text);
      EXPECT_EQ(text, line->GetWindowText());
    }

    testing::internal::CaptureStderr();
    SetStatusLineText(line, kFailure);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::u16string shown = line->GetWindowText();
    ASSERT_GT(shown.size(), 1u);
    // The start as given, then the ellipsis, all of it within the line.
    EXPECT_EQ(u"下载失败 C", shown.substr(0, 6)) << base::UTF16ToUTF8(shown);
    EXPECT_EQ(u'…', shown.back());
    EXPECT_EQ(0u,
              std::u16string(kFailure).find(shown.substr(0, shown.size() - 1)));
    EXPECT_TRUE(DrawnWithin(line));
    // As much of the text as fits: less than a character's width is left.
    const CRect ink = line->GetTextInkRect();
    EXPECT_GT(ink.Width(), line->GetWindowRect().Width() - 12 * scale / 100)
        << base::UTF16ToUTF8(shown);
    // The whole text is in the log.
    EXPECT_NE(std::string::npos, log.find(base::UTF16ToUTF8(kFailure)));

    auto* screen = dynamic_cast<SOffscreenWindow*>(host.GetNative());
    ASSERT_TRUE(screen);
    screen->PaintNow();
    EXPECT_EQ(CAIRO_STATUS_SUCCESS,
              cairo_surface_write_to_png(
                  screen->surface(),
                  (suite_test::ArtifactDir("launcher_status_line") /
                   ("status_line_" + std::to_string(scale) + ".png"))
                      .c_str()));
  }
  host.DestroyWindow();
}

}  // namespace
}  // namespace SOUI
