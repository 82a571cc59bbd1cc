// SEdit ("edit"): a one-line text field. Typing, Backspace, Delete, the
// arrows, Home and End edit the text at the caret; Ctrl+A selects all,
// Ctrl+C copies, Ctrl+X cuts and Ctrl+V pastes (the system clipboard);
// typing replaces the selection. A click focuses it and puts the caret
// there.
//
// Attributes: "cueText" (shown while the field is empty), "inset"
// ("left,top,right,bottom": room around the text), "notifyChange" (1: a
// change of the text, typed or set, fires EventRENotify with EN_CHANGE
// while the field has the focus), plus the window's colours.

#ifndef SOUI_EDIT_H_
#define SOUI_EDIT_H_

#include <string>

#include "soui/event.h"
#include "soui/native_window.h"
#include "soui/window.h"

namespace SOUI {

inline constexpr int EVT_RE_NOTIFY = 10100;
// The change notification of an edit.
inline constexpr unsigned EN_CHANGE = 0x0300;

struct EventRENotify : EventArgs {
  EventRENotify(SWindow* sender, unsigned notify)
      : EventArgs(EVT_RE_NOTIFY, sender), iNotify(notify) {}
  unsigned iNotify;
};

class SEdit : public SWindow {
 public:
  SEdit();
  const char* GetObjectClass() const override { return "edit"; }
  bool IsClass(const std::string& name) const override {
    return name == "edit" || SWindow::IsClass(name);
  }

  // The text; setting it puts the caret at its end.
  std::u16string GetText() const { return GetWindowText(); }
  void SetText(const std::u16string& text);

  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  bool ProcessSwndMessage(UINT msg,
                          WPARAM wp,
                          LPARAM lp,
                          LRESULT* result) override;
  void OnPaint(IRenderTarget* rt) override;
  std::string GetCursorName(CPoint pt) const override;

 private:
  // The native window of the host: the keyboard's modifiers and the
  // clipboard come from it. Null without a host.
  INativeWindow* Native() const;
  // Whether the modifier key of `flag` (MK_SHIFT, MK_CONTROL) is held.
  bool ModifierDown(WPARAM flag) const;
  CRect TextRect() const;
  // The x offset of the caret position `pos` within the text.
  int OffsetOf(size_t pos) const;
  size_t PositionAt(int x) const;
  void Replace(size_t from, size_t to, const std::u16string& text);
  void DeleteSelection();
  bool HasSelection() const { return anchor_ != caret_; }
  void MoveCaret(size_t pos, bool extend);
  void Changed();
  void RestartBlink();

  std::u16string cue_text_;
  CRect inset_;
  bool notify_change_ = false;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  // Horizontal scroll of the text, in device pixels.
  int scroll_ = 0;
  bool caret_on_ = false;
};

}  // namespace SOUI

#endif  // SOUI_EDIT_H_
