// SMessageBoxImpl: a message box laid out by the program's template (a
// layout such as "layout:XML_SMSGBOX"), which names its parts:
//   msgtitle   the caption's text (the template may keep it hidden)
//   msgicon    the icon (shown only when the box has an icon and the
//              template's icon control has a skin)
//   msgtext    the text
//   btnSwitch  a tab control whose pages 0, 1, 2 hold the buttons of boxes
//              with one, two and three buttons, named button1st,
//              button2nd and button3rd
// A control with the id 2 (IDCANCEL) ends the box with IDCANCEL. Buttons
// carry their captions and accelerators: OK "确定" Ctrl+O, Cancel "取消"
// Ctrl+C, Abort "中止" Ctrl+A, Retry "重试" Ctrl+R, Yes "是" Ctrl+Y, No "否"
// Ctrl+N, Ignore "忽略" Ctrl+I. Enter presses the default button, Escape
// cancels where the box can be cancelled.
//
// Once SetMsgTemplate has taken a template, every SMessageBox of the
// program (and so every platform MessageBoxW/A) shows this box.

#ifndef SOUI_MESSAGE_BOX_IMPL_H_
#define SOUI_MESSAGE_BOX_IMPL_H_

#include <string>
#include <vector>

#include "soui/host_wnd.h"

namespace pugi {
class xml_node;
}

namespace SOUI {

// Keeps a copy of `layout` (the template's <SOUI> element) as the
// program's message-box template. False when it is not a layout.
bool SetMsgTemplate(const pugi::xml_node& layout);
bool HasMsgTemplate();

class SMessageBoxImpl : public SHostDialog {
 public:
  SMessageBoxImpl();
  ~SMessageBoxImpl() override;

  // Shows the box modally over `owner`; the button's result, or 0 when the
  // box could not be made.
  int MessageBox(HWND owner,
                 const std::u16string& text,
                 const std::u16string& caption,
                 unsigned type);

  bool OnEvent(EventArgs* event) override;
  bool OnHostKeyDown(unsigned windows_key) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Button {
    const char* caption;
    int result;
    unsigned accelerator;  // the letter pressed with Ctrl
  };

  std::vector<Button> buttons_;
  int default_index_ = 0;
  int cancel_result_ = 0;  // 0: the box cannot be cancelled
};

}  // namespace SOUI

#endif  // SOUI_MESSAGE_BOX_IMPL_H_
