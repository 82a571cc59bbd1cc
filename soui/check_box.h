// SCheckBox ("check"): a box drawn from a skin of 8 frames (normal, hover,
// pushed, disabled; then the same four ticked) with the control's text to
// its right. A click toggles the tick, then fires the command event.
// Attributes: "checked" (0/1). A skin of fewer than 8 frames draws the
// ticked box with its pushed frame.

#ifndef SOUI_CHECK_BOX_H_
#define SOUI_CHECK_BOX_H_

#include <string>

#include "soui/window.h"

namespace SOUI {

class SCheckBox : public SWindow {
 public:
  SCheckBox();
  const char* GetObjectClass() const override { return "check"; }
  bool IsClass(const std::string& name) const override {
    return name == "check" || SWindow::IsClass(name);
  }

  bool IsChecked() const { return checked_; }
  // Sets the tick without an event.
  void SetCheck(bool checked);

  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  bool ProcessSwndMessage(UINT msg,
                          WPARAM wp,
                          LPARAM lp,
                          LRESULT* result) override;
  void OnPaint(IRenderTarget* rt) override;
  CSize GetDesiredSize() override;

 private:
  // The frame of the box for the current state.
  int BoxState(int states) const;
  CSize BoxSize() const;

  bool checked_ = false;
};

}  // namespace SOUI

#endif  // SOUI_CHECK_BOX_H_
