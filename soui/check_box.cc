/*
 * Draws and runs a check box: a tick state that only SetCheck changes, a box drawn from a skin
 * frame or from two filled rectangles, and the window text to the box's right. A left-button
 * release while the control is pushed and enabled flips the tick before the base window handles
 * the same message. BoxSize and the text width together give both the paint layout and the desired
 * size, so those two methods must agree.
 */
#include "soui/check_box.h"

#include <algorithm>

#include "soui/skin.h"

namespace SOUI {

namespace {

// Room between the box and the text.
constexpr int kTextGap = 4;

}  // namespace

SCheckBox::SCheckBox() {
  // Named: no subclass's override is reachable while this one is built.
  SCheckBox::SetAttribute("cursor", "hand", true);
}

// An unchanged value returns early and skips the repaint; no event is fired either way.
void SCheckBox::SetCheck(bool checked) {
  if (checked_ == checked)
    return;
  checked_ = checked;
  Invalidate();
}

bool SCheckBox::SetAttribute(const std::string& name,
                             const std::string& value,
                             bool loading) {
  if (name == "checked") {
    // Only "1" and "true" tick the box; any other value, the empty one included, unticks it.
    SetCheck(value == "1" || value == "true");
    return true;
  }
  if (name == "checkAsPushdown")
    return true;  // a property of the skin's frame count here
  return SWindow::SetAttribute(name, value, loading);
}

bool SCheckBox::ProcessSwndMessage(UINT msg,
                                   WPARAM wp,
                                   LPARAM lp,
                                   LRESULT* result) {
  // The tick flips only if the control is marked pushed, is enabled, and the release lands inside
  // its hit rect, so a press that is dragged off and released leaves the tick alone.
  if (msg == WM_LBUTTONUP && pushed_ && !IsDisabled(true)) {
    const CPoint pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // The tick changes before the command event is fired.
    if (GetHitRect().PtInRect(pt))
      SetCheck(!checked_);
  }
  return SWindow::ProcessSwndMessage(msg, wp, lp, result);
}

// With 8 or more frames, the ticked frame is four after the unticked frame for the same state. A
// smaller skin shows a ticked box as pushed, unless it is disabled.
int SCheckBox::BoxState(int states) const {
  const int state = GetDrawState();
  if (states >= 8)
    return checked_ ? state + 4 : state;
  if (checked_ && state != kStateDisable)
    return kStatePushDown;
  return state;
}

CSize SCheckBox::BoxSize() const {
  // Converts the skin's size from the skin's own scale to the window's, e.g. a 16-pixel frame at
  // skin scale 100 in a window at 200 becomes 32.
  if (const ISkinObj* skin = GetSkin()) {
    CSize s = skin->GetSkinSize();
    return {s.cx * GetScale() / skin->scale(),
            s.cy * GetScale() / skin->scale()};
  }
  return {Scaled(16), Scaled(16)};
}

void SCheckBox::OnPaint(IRenderTarget* rt) {
  const CRect& r = GetWindowRect();
  const CSize box = BoxSize();
  // Centres the box vertically, e.g. a 30-pixel-high control with a 16-pixel box puts its top 7
  // pixels down.
  const CRect box_rect(r.left, r.top + (r.Height() - box.cy) / 2,
                       r.left + box.cx,
                       r.top + (r.Height() - box.cy) / 2 + box.cy);
  if (const ISkinObj* skin = GetSkin()) {
    skin->Draw(rt, box_rect, BoxState(skin->GetStates()), GetAlpha());
  } else {
    // Without a skin, a dark rectangle forms a one-pixel border around an inner fill: blue when
    // ticked, white otherwise.
    rt->FillRect(box_rect, 0xFF4E5E80);
    rt->FillRect(CRect(box_rect.left + 1, box_rect.top + 1, box_rect.right - 1,
                       box_rect.bottom - 1),
                 checked_ ? 0xFF3B72CF : 0xFFFFFFFF);
  }
  if (!GetWindowText().empty()) {
    DrawText(
        rt, GetWindowText(),
        CRect(box_rect.right + Scaled(kTextGap), r.top, r.right, r.bottom));
  }
}

CSize SCheckBox::GetDesiredSize() {
  CSize box = BoxSize();
  if (GetWindowText().empty())
    return box;
  CSize text = MeasureText(GetWindowText());
  // For example, a 16×16 box, a 40×14 text and a gap of 4 at scale 100 give 60×16.
  return {box.cx + Scaled(kTextGap) + text.cx, std::max(box.cy, text.cy)};
}

}  // namespace SOUI
