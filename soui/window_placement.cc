/*
 * Clamps a window's corner onto a work area, each axis alone.
 */
#include "soui/window_placement.h"

#include <algorithm>

namespace SOUI {

CPoint KeepOnWorkArea(const CRect& window, const CRect& work) {
  CPoint place{window.left, window.top};
  if (work.IsRectEmpty())
    return place;
  const int w = window.Width();
  const int h = window.Height();
  // Checking width first keeps clamp's bounds ordered; a 1280-wide window on 0..1024 gets x =
  // -256.
  place.x = w > work.Width() ? work.right - w
                             : std::clamp(place.x, work.left, work.right - w);
  place.y = h > work.Height() ? work.top
                              : std::clamp(place.y, work.top, work.bottom - h);
  return place;
}

}  // namespace SOUI
