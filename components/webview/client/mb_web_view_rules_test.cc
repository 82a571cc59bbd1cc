/*
 * Checks the pure rules with literal inputs: which message bits survive as library flags, every
 * cursor type of the table plus some unlisted ones, and that page queries match only on exact
 * text.
 */
#include "components/webview/client/mb_web_view_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(MbWebViewRulesTest, InputFlags) {
  // MK_LBUTTON (0x01) with MK_CONTROL (0x08) keeps both bits, giving 0x09; the next line's three
  // bits give 0x02+0x04+0x10 = 0x16.
  EXPECT_EQ(MbMouseFlags(0x0001 | 0x0008), 0x09u);
  EXPECT_EQ(MbMouseFlags(0x0002 | 0x0004 | 0x0010), 0x16u);
  // XBUTTON bits and the wheel delta in the high word are dropped.
  EXPECT_EQ(MbMouseFlags(0x00780020 | 0x0040), 0u);
  // Bit 30 alone gives 0x4000, bit 24 alone gives 0x100, and 0xC1000001 has bits 31, 30 and 24;
  // bit 31 is ignored, so the result is 0x4100. Bits 16 to 23 alone give 0.
  EXPECT_EQ(MbKeyFlags(0x40000001), 0x4000u);
  EXPECT_EQ(MbKeyFlags(0x01000001), 0x100u);
  EXPECT_EQ(MbKeyFlags(static_cast<intptr_t>(0xC1000001u)), 0x4100u);
  EXPECT_EQ(MbKeyFlags(0x001C0001), 0u);
}

// Covers every case label of SystemCursorForMbCursor, then 20, -1 and 44, which must fall to the
// arrow.
TEST(MbWebViewRulesTest, CursorTable) {
  struct Case {
    int type;
    int cursor;
  } cases[] = {
      {0, kIdcArrow},     {1, kIdcCross},     {2, kIdcHand},
      {3, kIdcIbeam},     {4, kIdcWait},      {5, kIdcHelp},
      {6, kIdcSizeWe},    {13, kIdcSizeWe},   {15, kIdcSizeWe},
      {19, kIdcSizeWe},   {7, kIdcSizeNs},    {10, kIdcSizeNs},
      {14, kIdcSizeNs},   {18, kIdcSizeNs},   {8, kIdcSizeNesw},
      {12, kIdcSizeNesw}, {16, kIdcSizeNesw}, {9, kIdcSizeNwse},
      {11, kIdcSizeNwse}, {17, kIdcSizeNwse}, {29, kIdcSizeAll},
      {20, kIdcArrow},    {-1, kIdcArrow},    {44, kIdcArrow},
  };
  // The type is streamed so that a failing case names its input.
  for (const Case& c : cases)
    EXPECT_EQ(SystemCursorForMbCursor(c.type), c.cursor) << c.type;
}

TEST(MbWebViewRulesTest, PageQueriesMatchWholeTextWithCase) {
  EXPECT_EQ(ClassifyPageQuery("DragWnd"), PageQuery::kDragWnd);
  EXPECT_EQ(ClassifyPageQuery("CloseWnd"), PageQuery::kCloseWnd);
  EXPECT_EQ(ClassifyPageQuery("openNotice"), PageQuery::kOpenNotice);
  EXPECT_EQ(ClassifyPageQuery("isHighResolution"),
            PageQuery::kIsHighResolution);
  // A different case, a trailing space, the empty text, a leading capital and an added suffix must
  // all miss.
  for (const char* other : {"closewnd", "CloseWnd ", "", "OpenNotice",
                            "isHighResolution?", "DragWndX"}) {
    EXPECT_EQ(ClassifyPageQuery(other), PageQuery::kUnknown) << other;
  }
  EXPECT_STREQ(HighResolutionAnswer(true), "True");
  EXPECT_STREQ(HighResolutionAnswer(false), "False");
}

}  // namespace
