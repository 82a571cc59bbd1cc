/*
 * Implements the basic controls on top of SWindow, each overriding painting, attributes or
 * messages and falling back to the base for the rest. SImageButton's hover fade registers itself
 * with the container's timeline, and each OnNextFrame steps fade_ toward the current hover state
 * until it reaches an end, then unregisters. SProgress keeps min_, max_ and value_ and derives its
 * bar width and percentage from them at paint time. SButton picks its look from its own skin, then
 * a named system skin, then plain fills.
 */
#include "soui/controls.h"

#include <algorithm>

#include "base/strings/utf_string_conversions.h"
#include "soui/skin.h"

namespace SOUI {

void SImageWnd::SetImage(std::shared_ptr<IBitmap> image, bool filter) {
  // The shared pointer lets the caller keep using the same bitmap.
  image_ = std::move(image);
  Invalidate();
}

void SImageWnd::OnPaint(IRenderTarget* rt) {
  // The whole bitmap is stretched onto the window rectangle. Without a bitmap or surface, the base
  // paint draws the skin instead.
  if (image_ && image_->surface()) {
    rt->DrawBitmap(GetWindowRect(), image_->surface(),
                   CRect(0, 0, image_->Width(), image_->Height()), GetAlpha());
    return;
  }
  SWindow::OnPaint(rt);
}

CSize SImageWnd::GetDesiredSize() {
  // With a bitmap, the desired size is its own pixel size.
  if (image_ && image_->surface())
    return {image_->Width(), image_->Height()};
  return SWindow::GetDesiredSize();
}

SImageButton::SImageButton() {
  // Named: no subclass's override is reachable while this one is built.
  SImageButton::SetAttribute("cursor", "hand", true);
}

SImageButton::~SImageButton() {
  // Unregistering while a fade is still running keeps the timeline from calling a destroyed
  // handler.
  if (fading_ && GetContainer())
    GetContainer()->UnregisterTimelineHandler(this);
}

bool SImageButton::SetAttribute(const std::string& name,
                                const std::string& value,
                                bool loading) {
  if (name == "animate") {
    animate_ = value == "1" || value == "true";
    return true;
  }
  return SImageWnd::SetAttribute(name, value, loading);
}

bool SImageButton::ProcessSwndMessage(UINT msg,
                                      WPARAM wp,
                                      LPARAM lp,
                                      LRESULT* result) {
  // The base handles the message first. The fade only starts here; its direction comes from
  // hover_, which is read again on each frame.
  const bool took = SImageWnd::ProcessSwndMessage(msg, wp, lp, result);
  if ((msg == WM_MOUSEHOVER || msg == WM_MOUSELEAVE) && animate_)
    StartFade();
  return took;
}

void SImageButton::StartFade() {
  // Registers at most once. A leave during a running fade only reverses its direction on the next
  // frame.
  if (!fading_ && GetContainer()) {
    fading_ = true;
    GetContainer()->RegisterTimelineHandler(this);
  }
}

void SImageButton::OnNextFrame() {
  // About 150 ms from one frame to the other.
  constexpr int kStep = 255 / 15;
  // kStep is 17, so a fade from 0 to 255 takes 15 frames, and clamping lands it exactly on 0 or
  // 255 so the end test below can match.
  fade_ = hover_ ? std::min(255, fade_ + kStep) : std::max(0, fade_ - kStep);
  Invalidate();
  if ((hover_ && fade_ == 255) || (!hover_ && fade_ == 0)) {
    fading_ = false;
    GetContainer()->UnregisterTimelineHandler(this);
  }
}

void SImageButton::OnPaint(IRenderTarget* rt) {
  const ISkinObj* skin = GetSkin();
  const int state = GetDrawState();
  // Pushed and disabled states, and buttons without a skin or without "animate", use the skin's
  // plain state frames from the base paint.
  if (!skin || !animate_ || state == kStatePushDown || state == kStateDisable) {
    SImageWnd::OnPaint(rt);
    return;
  }
  // Normal and hover frames blended by the fade.
  skin->Draw(rt, GetWindowRect(), kStateNormal, GetAlpha());
  if (fade_ > 0)
    skin->Draw(rt, GetWindowRect(), kStateHover, GetAlpha() * fade_ / 255);
}

SButton::SButton() {
  SetAttribute("align", "center", true);
  SetAttribute("cursor", "hand", true);
  SetFocusable(true);
}

void SButton::OnPaint(IRenderTarget* rt) {
  // A control skin takes over the whole paint, text included.
  if (GetSkin()) {
    SWindow::OnPaint(rt);
    return;
  }
  const CRect& r = GetWindowRect();
  const int state = GetDrawState();
  // The system resources' button frame, when they are loaded.
  if (const ISkinObj* sys = GetSkinByName("_skin.sys.btn.normal")) {
    sys->Draw(rt, r, state, GetAlpha());
    // The focus mark is a one-pixel line, inset 4 pixels from the sides and 3 pixels above the
    // bottom.
    if (IsFocused())
      rt->FillRect(CRect(r.left + 4, r.bottom - 4, r.right - 4, r.bottom - 3),
                   0xFF3C7FD0);
    DrawText(rt, GetWindowText(), r);
    return;
  }
  // The fill colour follows the draw state. A one-pixel border is drawn by filling the whole rect
  // first, then the inset rect.
  const uint32_t fill = state == kStatePushDown  ? 0xFFD0D8E4
                        : state == kStateHover   ? 0xFFE8EEF6
                        : state == kStateDisable ? 0xFFF0F0F0
                                                 : 0xFFFAFAFA;
  rt->FillRect(r, 0xFF9AA8BA);
  rt->FillRect(CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), fill);
  if (IsFocused()) {
    rt->FillRect(CRect(r.left + 1, r.top + 1, r.right - 1, r.top + 2),
                 0xFF3C7FD0);
    rt->FillRect(CRect(r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1),
                 0xFF3C7FD0);
  }
  DrawText(rt, GetWindowText(), r);
}

bool SProgress::SetAttribute(const std::string& name,
                             const std::string& value,
                             bool loading) {
  if (name == "min") {
    // atoi reads a non-number as 0. Values set here are not clamped to the range, unlike with
    // SetValue.
    min_ = atoi(value.c_str());
  } else if (name == "max") {
    max_ = atoi(value.c_str());
  } else if (name == "value") {
    value_ = atoi(value.c_str());
  } else if (name == "showPercent") {
    show_percent_ = value == "1";
  } else if (name == "bkgndSkin") {
    bkgnd_skin_ = value;
  } else if (name == "posSkin") {
    pos_skin_ = value;
  } else {
    return SWindow::SetAttribute(name, value, loading);
  }
  // While loading, no repaint is requested.
  if (!loading)
    Invalidate();
  return true;
}

void SProgress::SetValue(int value) {
  // The upper bound is at least min_, so std::clamp always gets an ordered pair. With min 10 and
  // max 5, every value becomes 10.
  value = std::clamp(value, min_, std::max(min_, max_));
  if (value == value_)
    return;
  value_ = value;
  Invalidate();
}

void SProgress::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  // Re-clamps the current value into the new range. The repaint follows even when the value is
  // unchanged, because the bar's proportion changes with the range.
  SetValue(value_);
  Invalidate();
}

void SProgress::OnPaint(IRenderTarget* rt) {
  const CRect& r = GetWindowRect();
  // Skins are looked up by name on each paint; a name with no skin draws nothing.
  if (const ISkinObj* bg = GetSkinByName(bkgnd_skin_))
    bg->Draw(rt, r, kStateNormal, GetAlpha());
  const int span = max_ - min_;
  if (span > 0 && value_ > min_) {
    CRect fg = r;
    // The product is taken in 64 bits before dividing, e.g. a width of 200 with value 25 of 0..100
    // gives a 50-pixel bar.
    fg.right = r.left + static_cast<int>(static_cast<int64_t>(r.Width()) *
                                         (value_ - min_) / span);
    if (const ISkinObj* pos = GetSkinByName(pos_skin_))
      pos->Draw(rt, fg, kStateNormal, GetAlpha());
  }
  // The percentage is truncated, e.g. value 1 of 0..3 shows "33%".
  if (show_percent_ && span > 0) {
    DrawText(
        rt,
        base::UTF8ToUTF16(std::to_string((value_ - min_) * 100 / span) + "%"),
        r);
  }
}

bool SCaption::ProcessSwndMessage(UINT msg,
                                  WPARAM wp,
                                  LPARAM lp,
                                  LRESULT* result) {
  // The press starts the host's move drag and is consumed, so the base window never sees it.
  if (msg == WM_LBUTTONDOWN && GetContainer()) {
    GetContainer()->BeginMoveDrag();
    return true;
  }
  return SWindow::ProcessSwndMessage(msg, wp, lp, result);
}

}  // namespace SOUI
