// The layouts that the launcher and setup ship, laid out with their own
// resource tables at both layout scales: every text lands inside its
// control and no two texts of one parent overprint each other, also with
// the longest texts that the programs put there at run time; panels that
// stand over other controls cover them. The windows are offscreen: no
// display is needed.

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/message_loop/message_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "soui/app.h"
#include "soui/host_wnd.h"
#include "soui/render.h"
#include "soui/toolkit_test_support.h"
#include "soui/window.h"

namespace SOUI {
namespace {

// A resource provider filled from a resource manifest: lines of
// "TYPE NAME FILE" (the file quoted or not, relative to the manifest),
// ';' starting a comment.
std::unique_ptr<SResProviderMem> ReadManifest(
    const std::filesystem::path& manifest) {
  auto res = std::make_unique<SResProviderMem>();
  std::ifstream in(manifest);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string type, name, file;
    if (!(fields >> type >> name >> std::ws) || type[0] == ';')
      continue;
    std::getline(fields, file);
    if (file.size() > 1 && file.front() == '"')
      file = file.substr(1, file.find('"', 1) - 1);
    std::filesystem::path path = file;
    if (path.is_relative())
      path = manifest.parent_path() / path;
    std::ifstream data(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << data.rdbuf();
    res->Add(type, name, bytes.str());
  }
  return res;
}

struct Program {
  const char* manifest;
  std::vector<const char*> layouts;
  // Texts the program sets at run time: control name, longest text.
  std::vector<std::pair<const char*, const char16_t*>> texts;
};

const Program kPrograms[] = {
    {LAUNCHER_UI_MANIFEST,
     {"LAYOUT:XML_MAINWND", "LAYOUT:XML_AGE_TIPWND",
      "LAYOUT:XML_FAMOUS_PERSON_WWND", "LAYOUT:XML_NOTICE_WWND"},
     {{"prog_text",
       u"正在下载文件 100%（999MB/s） 预计剩余时间：59分钟（第1步/共2步）"},
      {"start_dfb_left_time", u"59分钟"},
      {"start_dfb_progress", u"51.2G/51.2G"},
      {"start_dfb_speed", u"999.9MB/s"}}},
    {SETUP_MANIFEST,
     {"LAYOUT:XML_MAINWND", "LAYOUT:XML_SMSGBOX"},
     {{"free_space_text", u"可用空间：1024G"}}},
};

void CheckTexts(SWindow* parent, const std::string& where) {
  std::vector<std::pair<SWindow*, CRect>> inks;
  for (const auto& child : parent->children()) {
    const CRect ink = child->GetTextInkRect();
    if (!ink.IsRectEmpty()) {
      const CRect& box = child->GetWindowRect();
      EXPECT_TRUE(ink.left >= box.left && ink.top >= box.top &&
                  ink.right <= box.right && ink.bottom <= box.bottom)
          << where << ": \"" << base::UTF16ToUTF8(child->GetWindowText())
          << "\" ink " << ink.left << "," << ink.top << "-" << ink.right << ","
          << ink.bottom << " box " << box.left << "," << box.top << "-"
          << box.right << "," << box.bottom;
      for (const auto& [other, other_ink] : inks) {
        EXPECT_TRUE(CRect(ink).Intersect(other_ink).IsRectEmpty())
            << where << ": \"" << base::UTF16ToUTF8(child->GetWindowText())
            << "\" overprints \"" << base::UTF16ToUTF8(other->GetWindowText())
            << "\"";
      }
      inks.push_back({child.get(), ink});
    }
    CheckTexts(child.get(), where);
  }
}

class ShippedLayoutsTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NoDisplayInEnvironment());
    AbortOnCriticals();
  }
  void TearDown() override { EXPECT_TRUE(NoDisplayOpened()); }

  base::ShadowingAtExitManager at_exit_;
  base::MessageLoopForUI loop_;
  SObjectDefaultRegister reg_;
};

TEST_P(ShippedLayoutsTest, TextsFitTheirControls) {
  const int scale = GetParam();
  for (const Program& program : kPrograms) {
    auto render = CreateRenderFactory();
    render->SetImgDecoderFactory(CreateImgDecoderFactory("imgdecoder-gdip"));
    SApplication app(render, "/tmp", "TEST_HOST", reg_,
                     WindowSystem::kOffscreen);
    // The programs' own controls lay out as plain windows here.
    for (const char* kind : {"networkpic", "mbWebView"})
      app.RegisterWindowClass(kind, "window",
                              [] { return std::make_unique<SWindow>(); });
    ASSERT_TRUE(
        app.AddResProvider(ReadManifest(program.manifest), "uidef:xml_init"))
        << program.manifest;
    for (const char* layout : program.layouts) {
      SHostWnd host(layout);
      host.SetScale(scale);
      ASSERT_TRUE(host.Create(nullptr)) << layout;
      const std::string where =
          std::string(layout) + " at " + std::to_string(scale);
      CheckTexts(host.GetRoot(), where);
      for (const auto& [name, text] : program.texts) {
        if (SWindow* wnd = host.FindChildByName(name))
          wnd->SetWindowText(text);
      }
      CheckTexts(host.GetRoot(), where + " (run-time texts)");
      host.DestroyWindow();
    }
  }
}

// The download detail panel covers what lies behind it (the start and
// contact buttons) with its own artwork.
TEST_P(ShippedLayoutsTest, DownloadDetailPanelIsOpaque) {
  auto render = CreateRenderFactory();
  render->SetImgDecoderFactory(CreateImgDecoderFactory("imgdecoder-gdip"));
  SApplication app(render, "/tmp", "TEST_HOST", reg_, WindowSystem::kOffscreen);
  ASSERT_TRUE(
      app.AddResProvider(ReadManifest(LAUNCHER_UI_MANIFEST), "uidef:xml_init"));
  SHostWnd host("LAYOUT:XML_MAINWND");
  host.SetScale(GetParam());
  ASSERT_TRUE(host.Create(nullptr));
  SWindow* panel = host.FindChildByName("tip_download_full_bag_info");
  ASSERT_TRUE(panel);
  panel->SetVisible(true);
  const CRect& r = panel->GetWindowRect();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right, r.bottom);
  cairo_t* cr = cairo_create(surface);
  IRenderTarget rt(cr);
  panel->Draw(&rt);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Inside the rounded corners every pixel is fully covered.
  const int inset = panel->Scaled(8);
  int see_through = 0;
  for (int y = r.top + inset; y < r.bottom - inset; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = r.left + inset; x < r.right - inset; ++x)
      see_through += (row[x] >> 24) != 0xFF;
  }
  EXPECT_EQ(0, see_through);
  cairo_surface_destroy(surface);
  host.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Scales, ShippedLayoutsTest, testing::Values(100, 200));

}  // namespace
}  // namespace SOUI
