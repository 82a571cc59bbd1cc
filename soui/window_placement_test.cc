/*
 * Checks KeepOnWorkArea against a table of windows and work areas, each case traced by its name.
 */
#include "soui/window_placement.h"

#include <gtest/gtest.h>

namespace SOUI {
namespace {

TEST(WindowPlacementTest, KeepsTheTitleBarOnTheWorkArea) {
  struct Case {
    const char* what;
    CRect window;
    CRect work;
    // For "past the bottom right", a 200 × 100 window clamps to x = 1024 - 200 = 824 and y = 768 -
    // 100 = 668.
    CPoint place;
  } cases[] = {
      {"inside stays", CRect(100, 50, 500, 350), CRect(0, 0, 1024, 768),
       CPoint{100, 50}},
      // The launcher centred on a 1024 × 768 screen.
      {"wider: right edge on screen", CRect(-128, 0, 1152, 768),
       CRect(0, 0, 1024, 768), CPoint{-256, 0}},
      {"taller: top on screen", CRect(10, -100, 410, 900),
       CRect(0, 0, 1024, 768), CPoint{10, 0}},
      {"both", CRect(-128, -16, 1152, 800), CRect(0, 0, 1024, 768),
       CPoint{-256, 0}},
      {"past the left", CRect(-40, 10, 360, 310), CRect(0, 0, 1024, 768),
       CPoint{0, 10}},
      {"past the bottom right", CRect(900, 700, 1100, 800),
       CRect(0, 0, 1024, 768), CPoint{824, 668}},
      {"work area off the origin", CRect(0, 0, 1280, 768),
       CRect(1920, 30, 2944, 798), CPoint{1664, 30}},
      {"exactly the area", CRect(5, 5, 1029, 773), CRect(0, 0, 1024, 768),
       CPoint{0, 0}},
      {"no work area", CRect(-128, -5, 1152, 763), CRect(), CPoint{-128, -5}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels any failure with the case's name, since all cases share one loop.
    SCOPED_TRACE(c.what);
    const CPoint place = KeepOnWorkArea(c.window, c.work);
    // x and y are compared apart, so a failure names the wrong axis.
    EXPECT_EQ(c.place.x, place.x);
    EXPECT_EQ(c.place.y, place.y);
  }
}

}  // namespace
}  // namespace SOUI
