/*
 * Implements a one-line edit on top of the window text. caret_ and anchor_ are UTF-16 indices, and
 * the selection lies between them. Every text change goes through Replace, which collapses both to
 * the end of the inserted text. Replace then calls Changed, which restarts the blink, repaints and
 * may fire EN_CHANGE. Caret moves go through MoveCaret, which clamps and restarts the blink.
 * OnPaint updates scroll_ to keep the caret in view. PositionAt uses that scroll to map a click
 * back to an index, so the click mapping depends on the last paint.
 */
#include "soui/edit.h"

#include <stdio.h>

#include <algorithm>

#include "base/strings/utf_string_conversions.h"
#include "platform/key_codes.h"
#include "soui/native_wnd.h"
#include "soui/skin.h"

namespace SOUI {

namespace {

// Timer ids arrive in wParam and are compared as a char in the timer case.
constexpr char kBlinkTimer = 1;
constexpr UINT kBlinkMs = 530;

}  // namespace

// Without a host, every modifier reads as released.
bool SEdit::ModifierDown(WPARAM flag) const {
  const INativeWindow* native = Native();
  return native && (native->GetModifierKeys() & flag);
}

INativeWindow* SEdit::Native() const {
  HWND host = GetHostHwnd();
  return host ? host->GetNative() : nullptr;
}

SEdit::SEdit() {
  SetFocusable(true);
}

void SEdit::SetText(const std::u16string& text) {
  SetWindowText(text);
  // Collapses any selection at the new end and scrolls back to the start. EN_CHANGE still fires
  // only if the field is focused.
  caret_ = anchor_ = text.size();
  scroll_ = 0;
  Changed();
}

bool SEdit::SetAttribute(const std::string& name,
                         const std::string& value,
                         bool loading) {
  if (name == "cueText") {
    cue_text_ = base::UTF8ToUTF16(value);
    if (!loading)
      Invalidate();
    return true;
  }
  if (name == "inset") {
    // Fields missing from the value keep their previous numbers, e.g. "4,2" sets only left and
    // top.
    sscanf(value.c_str(), "%d,%d,%d,%d", &inset_.left, &inset_.top,
           &inset_.right, &inset_.bottom);
    if (!loading)
      Invalidate();
    return true;
  }
  if (name == "notifyChange") {
    notify_change_ = value == "1" || value == "true";
    return true;
  }
  return SWindow::SetAttribute(name, value, loading);
}

CRect SEdit::TextRect() const {
  const CRect& r = GetWindowRect();
  return CRect(r.left + Scaled(inset_.left), r.top + Scaled(inset_.top),
               r.right - Scaled(inset_.right),
               r.bottom - Scaled(inset_.bottom));
}

int SEdit::OffsetOf(size_t pos) const {
  if (pos == 0)
    return 0;
  // Measures the prefix of pos UTF-16 units, so each call costs one text measurement.
  return MeasureText(GetWindowText().substr(0, pos)).cx;
}

size_t SEdit::PositionAt(int x) const {
  const std::u16string& text = GetWindowText();
  // Converts the click into text coordinates, including the scroll, then picks the nearest
  // boundary. On a tie, the earlier position wins.
  const int target = x - TextRect().left + scroll_;
  size_t best = 0;
  int best_distance = std::abs(target);
  for (size_t pos = 1; pos <= text.size(); ++pos) {
    const int distance = std::abs(OffsetOf(pos) - target);
    if (distance < best_distance) {
      best = pos;
      best_distance = distance;
    }
  }
  return best;
}

void SEdit::Replace(size_t from, size_t to, const std::u16string& text) {
  std::u16string value = GetWindowText();
  // For example, "abc" with from 1, to 2 and "XY" becomes "aXYc" with the caret at 3.
  value.replace(from, to - from, text);
  SetWindowText(value);
  caret_ = anchor_ = from + text.size();
  Changed();
}

void SEdit::DeleteSelection() {
  Replace(std::min(caret_, anchor_), std::max(caret_, anchor_), u"");
}

void SEdit::MoveCaret(size_t pos, bool extend) {
  // The clamp lets Right at the end of the text leave the caret in place. With extend, the anchor
  // stays put and the selection grows.
  caret_ = std::min(pos, GetWindowText().size());
  if (!extend)
    anchor_ = caret_;
  RestartBlink();
  Invalidate();
}

void SEdit::Changed() {
  RestartBlink();
  Invalidate();
  if (notify_change_ && IsFocused()) {
    EventRENotify event(this, EN_CHANGE);
    FireEvent(&event);
  }
}

void SEdit::RestartBlink() {
  if (!IsFocused())
    return;
  caret_on_ = true;
  // Re-arming the timer keeps the caret visible for a full period after each action.
  SetTimer(kBlinkTimer, kBlinkMs);
}

bool SEdit::ProcessSwndMessage(UINT msg,
                               WPARAM wp,
                               LPARAM lp,
                               LRESULT* result) {
  switch (msg) {
    case WM_SETFOCUS:
      RestartBlink();
      Invalidate();
      return true;
    case WM_KILLFOCUS:
      KillTimer(kBlinkTimer);
      caret_on_ = false;
      // Losing focus drops the selection.
      anchor_ = caret_;
      Invalidate();
      return true;
    case UM_SWND_TIMER:
      // Other timer ids are reported as unhandled.
      if (static_cast<char>(wp) != kBlinkTimer)
        return false;
      caret_on_ = !caret_on_;
      Invalidate();
      return true;
    case WM_LBUTTONDOWN:
      // The base handling runs before the caret moves.
      SWindow::ProcessSwndMessage(msg, wp, lp, result);
      MoveCaret(PositionAt(GET_X_LPARAM(lp)), false);
      return true;
    case WM_KEYDOWN: {
      const bool shift = ModifierDown(MK_SHIFT);
      const bool ctrl = ModifierDown(MK_CONTROL);
      const std::u16string& text = GetWindowText();
      switch (wp) {
        case platform::kKeyCodeLeft:
          if (caret_ > 0)
            MoveCaret(caret_ - 1, shift);
          else if (!shift)
            MoveCaret(0, false);
          return true;
        case platform::kKeyCodeRight:
          MoveCaret(caret_ + 1, shift);
          return true;
        case platform::kKeyCodeHome:
          MoveCaret(0, shift);
          return true;
        case platform::kKeyCodeEnd:
          MoveCaret(text.size(), shift);
          return true;
        case platform::kKeyCodeBack:
          if (HasSelection())
            DeleteSelection();
          else if (caret_ > 0)
            Replace(caret_ - 1, caret_, u"");
          return true;
        case platform::kKeyCodeDelete:
          if (HasSelection())
            DeleteSelection();
          else if (caret_ < text.size())
            Replace(caret_, caret_ + 1, u"");
          return true;
        default:
          break;
      }
      // Without Ctrl, all other keys are unhandled.
      if (!ctrl)
        return false;
      INativeWindow* native = Native();
      const size_t from = std::min(caret_, anchor_);
      const size_t to = std::max(caret_, anchor_);
      switch (wp) {
        case 'A':
          anchor_ = 0;
          // The anchor goes to 0 first, so extending to the end selects everything.
          MoveCaret(text.size(), true);
          return true;
        case 'C':
        case 'X':
          if (HasSelection()) {
            std::string copied =
                base::UTF16ToUTF8(text.substr(from, to - from));
            if (native)
              native->SetClipboardText(copied);
            if (wp == 'X')
              DeleteSelection();
          }
          return true;
        case 'V':
          if (native) {
            std::u16string value =
                base::UTF8ToUTF16(native->GetClipboardText());
            // One line: line breaks end the pasted text.
            value = value.substr(0, value.find_first_of(u"\r\n"));
            Replace(from, to, value);
          }
          return true;
        default:
          return false;
      }
    }
    case WM_CHAR: {
      // Control characters and Ctrl chords are consumed without insertion; Ctrl shortcuts are
      // handled at WM_KEYDOWN.
      if (wp < 0x20 || wp == 0x7F || ModifierDown(MK_CONTROL))
        return true;
      std::u16string typed;
      if (wp > 0xFFFF) {
        // Splits code points above U+FFFF into a surrogate pair, e.g. U+1F600 gives D83D and DE00.
        const unsigned v = static_cast<unsigned>(wp) - 0x10000;
        typed.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        typed.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      } else {
        typed.push_back(static_cast<char16_t>(wp));
      }
      Replace(std::min(caret_, anchor_), std::max(caret_, anchor_), typed);
      return true;
    }
    default:
      return SWindow::ProcessSwndMessage(msg, wp, lp, result);
  }
}

void SEdit::OnPaint(IRenderTarget* rt) {
  // The background of the window; the text is drawn here.
  const std::u16string& text = GetWindowText();
  const CRect tr = TextRect();
  uint32_t background = 0;
  if (GetBackgroundColor(&background))
    rt->FillRect(GetWindowRect(), background);
  if (const ISkinObj* skin = GetSkin())
    skin->Draw(rt, GetWindowRect(), GetDrawState(), GetAlpha());

  cairo_t* cr = rt->GetCairo();
  cairo_save(cr);
  cairo_rectangle(cr, tr.left, tr.top, tr.Width(), tr.Height());
  cairo_clip(cr);
  if (text.empty()) {
    if (!cue_text_.empty()) {
      // The cue in the text colour, faded.
      cairo_push_group(cr);
      DrawText(rt, cue_text_, tr);
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, 0.6);
    }
  } else {
    // Keep the caret in view.
    const int caret_x = OffsetOf(caret_);
    // For example, a 100-pixel text rect and a caret at 120 with no scroll give a scroll of 22.
    if (caret_x - scroll_ > tr.Width() - 2)
      scroll_ = caret_x - tr.Width() + 2;
    if (caret_x - scroll_ < 0)
      scroll_ = caret_x;
    if (HasSelection()) {
      const int a = OffsetOf(std::min(caret_, anchor_)) - scroll_;
      const int b = OffsetOf(std::max(caret_, anchor_)) - scroll_;
      rt->FillRect(CRect(tr.left + a, tr.top + 4, tr.left + b, tr.bottom - 4),
                   0x803C7FD0);
    }
    DrawText(rt, text,
             CRect(tr.left - scroll_, tr.top, tr.right + OffsetOf(text.size()),
                   tr.bottom));
  }
  if (IsFocused() && caret_on_) {
    const int x = tr.left + OffsetOf(caret_) - scroll_;
    const int h = MeasureText(u"|").cy;
    const int y = tr.top + (tr.Height() - h) / 2;
    const uint32_t c = text_color();
    // The caret is one pixel wide and as tall as a "|", and its colour is forced opaque.
    rt->FillRect(CRect(x, y, x + 1, y + h), c | 0xFF000000);
  }
  cairo_restore(cr);
}

std::string SEdit::GetCursorName(CPoint pt) const {
  // Every point shows the text cursor.
  return "text";
}

}  // namespace SOUI
