/*
 * Shows a modal message box whose buttons, default button and cancel behaviour come from a
 * Windows-style type value, and returns the result of the button chosen. Unless a template was
 * registered, SMessageBox measures the text and builds a layout document in code, with its buttons
 * named by index. It then runs that layout in a MessageBoxDialog, which turns button commands,
 * keys and close requests into EndDialog results.
 */
#include "soui/message_box.h"

#include <pango/pangocairo.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "platform/message_box.h"
#include "soui/app.h"
#include "soui/controls.h"
#include "soui/host_wnd.h"
#include "soui/message_box_impl.h"
#include "soui/ui_font.h"

namespace SOUI {

namespace {

struct Button {
  const char* label;
  int result;
};

// Only the type bits under MB_TYPEMASK pick the set, and unknown values get a single OK button.
// The order here is the order of the buttons in the row, and it is also the index that the
// default-button bits select.
std::vector<Button> ButtonsOf(unsigned type) {
  switch (type & platform::MB_TYPEMASK) {
    case platform::MB_OKCANCEL:
      return {{"确定", platform::IDOK}, {"取消", platform::IDCANCEL}};
    case 2:  // abort, retry, ignore
      return {{"中止", 3}, {"重试", 4}, {"忽略", 5}};
    case platform::MB_YESNOCANCEL:
      return {{"是", platform::IDYES},
              {"否", platform::IDNO},
              {"取消", platform::IDCANCEL}};
    case platform::MB_YESNO:
      return {{"是", platform::IDYES}, {"否", platform::IDNO}};
    case 5:  // retry, cancel
      return {{"重试", 4}, {"取消", platform::IDCANCEL}};
    default:
      return {{"确定", platform::IDOK}};
  }
}

// Height of `text` wrapped at `width` pixels in the default font.
int TextHeight(const std::string& text, int width, int font_px) {
  // A 1x1 scratch surface only gives Pango a cairo context to measure with; nothing is drawn on
  // it.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  SApplication* app = SApplication::getSingletonPtr();
  PangoFontDescription* font =
      NewUiFont(app ? app->default_font_face() : std::string(), font_px);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Pango widths are in Pango units, so the pixel width is multiplied by PANGO_SCALE. Words too
  // long for a line are broken between characters.
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return h;
}

// Closes with the result of the button clicked, of Enter, or, when the type allows a cancel, of
// Escape and the close request. It finds its buttons by the names ButtonName gave them in the
// generated layout.
class MessageBoxDialog : public SHostDialog {
 public:
  MessageBoxDialog(std::vector<Button> buttons,
                   int default_index,
                   bool can_cancel,
                   int cancel_result)
      : SHostDialog(""),
        buttons_(std::move(buttons)),
        default_index_(default_index),
        can_cancel_(can_cancel),
        cancel_result_(cancel_result) {}

  bool OnEvent(EventArgs* event) override {
    if (event->GetID() != EVT_CMD)
      return false;
    for (size_t i = 0; i < buttons_.size(); ++i) {
      // Only commands from the generated buttons end the dialog; commands from any other control
      // return false.
      if (event->nameFrom == ButtonName(i)) {
        EndDialog(buttons_[i].result);
        return true;
      }
    }
    return false;
  }

  bool OnHostKeyDown(unsigned key) override {
    switch (key) {
      case 0x0D: {  // Enter: the focused button
        for (size_t i = 0; i < buttons_.size(); ++i) {
          if (GetFocusSwnd() == FindChildByName(ButtonName(i))) {
            EndDialog(buttons_[i].result);
            return true;
          }
        }
        // With no button focused, Enter takes the default button's result.
        EndDialog(buttons_[default_index_].result);
        return true;
      }
      case 0x1B:  // Escape
        if (can_cancel_)
          EndDialog(cancel_result_);
        // Escape is consumed even when the box cannot be cancelled, so nothing else acts on it.
        return true;
      case 0x09:  // Tab
      // Left and Up step back; Tab, Right and Down step forward. Shift+Tab also arrives as 0x09,
      // so it moves forward too.
      case 0x25:
      case 0x26:
      case 0x27:
      case 0x28: {
        const bool back = key == 0x25 || key == 0x26;
        MoveFocus(back ? -1 : 1);
        return true;
      }
      default:
        return false;
    }
  }

  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    // Takes WM_CLOSE before the base class, which would end the dialog with IDCANCEL. A box
    // without a cancel result ignores the close request and returns 0.
    if (msg == WM_CLOSE) {
      if (can_cancel_)
        EndDialog(cancel_result_);
      return 0;
    }
    return SHostDialog::DefWindowProc(msg, wp, lp);
  }

  void FocusDefault() {
    if (SWindow* b = FindChildByName(ButtonName(default_index_)))
      b->SetFocus();
  }

  static std::string ButtonName(size_t i) {
    return "msgbtn" + std::to_string(i);
  }

 private:
  // When no button has focus, stepping starts from the default button. The double modulo wraps
  // both ways: with current 0, step -1 and three buttons, ((-1 % 3) + 3) % 3 = 2, the last button.
  void MoveFocus(int step) {
    int current = default_index_;
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (GetFocusSwnd() == FindChildByName(ButtonName(i)))
        current = static_cast<int>(i);
    }
    const int n = static_cast<int>(buttons_.size());
    const int next = ((current + step) % n + n) % n;
    if (SWindow* b = FindChildByName(ButtonName(next)))
      b->SetFocus();
  }

  std::vector<Button> buttons_;
  int default_index_;
  bool can_cancel_;
  int cancel_result_;
};

}  // namespace

int SMessageBox(HWND owner,
                const std::u16string& text,
                const std::u16string& caption,
                unsigned type) {
  // A program that gave a template has its boxes laid out by it.
  if (HasMsgTemplate()) {
    SMessageBoxImpl box;
    return box.MessageBox(owner, text, caption, type);
  }
  std::vector<Button> buttons = ButtonsOf(type);
  // The default-button bits give an index into the button list. An index past the end falls back
  // to the first button, for example a third-button default on an OK/Cancel box.
  int default_index = static_cast<int>((type & platform::MB_DEFMASK) >> 8);
  if (default_index >= static_cast<int>(buttons.size()))
    default_index = 0;
  // cancel_result stays 0 when no button is Cancel and the type is not plain OK, as with Yes/No.
  // In that case Escape and closing do nothing.
  int cancel_result = 0;
  for (const Button& b : buttons) {
    if (b.result == platform::IDCANCEL)
      cancel_result = platform::IDCANCEL;
  }
  if ((type & platform::MB_TYPEMASK) == platform::MB_OK)
    cancel_result = platform::IDOK;

  // The dialog's layout, sized to the text (its font one step larger than
  // the default), at the owner's layout scale.
  const int scale = LayoutScaleOf(owner);
  const std::string text8 = base::UTF16ToUTF8(text);
  const int width = 400;
  SApplication* app = SApplication::getSingletonPtr();
  const int font_size = (app ? app->default_font_size() : 12) + 1;
  // Text is measured in device pixels at the owner's scale and then converted back to layout
  // units. At scale 200 the wrap width is 360*2 = 720 pixels, and a measured height of 40 pixels
  // becomes 20 units. The height never goes below 20 units.
  const int text_height = std::max(
      20,
      TextHeight(text8, (width - 40) * scale / 100, font_size * scale / 100) *
          100 / scale);
  const int button_w = 88, button_h = 30, gap = 10;
  // Adds the title bar and the margins around the text and the button row. A 20-unit text gives
  // 44+20+24+30+16 = 134.
  const int height = 44 + text_height + 24 + button_h + 16;

  pugi::xml_document doc;
  pugi::xml_node soui = doc.append_child("SOUI");
  soui.append_attribute("title") = base::UTF16ToUTF8(caption).c_str();
  soui.append_attribute("width") = width;
  soui.append_attribute("height") = height;
  pugi::xml_node root = soui.append_child("root");
  pugi::xml_node frame = root.append_child("caption");
  frame.append_attribute("size") = "-2,-2";
  frame.append_attribute("colorBkgnd") = "#FFFFFF";
  frame.append_attribute("colorBorder") = "#7F8FA6";
  pugi::xml_node bar = frame.append_child("window");
  bar.append_attribute("pos") = "1,1";
  bar.append_attribute("size") = (std::to_string(width - 2) + ",32").c_str();
  bar.append_attribute("colorBkgnd") = "#EEF2F7";
  bar.append_attribute("msgTransparent") = "1";
  pugi::xml_node title = frame.append_child("text");
  title.append_attribute("pos") = "14,1";
  title.append_attribute("size") = (std::to_string(width - 28) + ",32").c_str();
  title.append_attribute("colorText") = "#333333";
  title.append_attribute("msgTransparent") = "1";
  title.append_attribute("text") = base::UTF16ToUTF8(caption).c_str();
  pugi::xml_node body = frame.append_child("text");
  body.append_attribute("name") = "msgtext";
  body.append_attribute("pos") = "20,48";
  body.append_attribute("size") =
      (std::to_string(width - 40) + "," + std::to_string(text_height)).c_str();
  body.append_attribute("multiLines") = "1";
  body.append_attribute("font") = "adding:1";
  body.append_attribute("colorText") = "#222222";
  body.append_attribute("msgTransparent") = "1";
  body.append_attribute("text") = text8.c_str();
  const int count = static_cast<int>(buttons.size());
  // The row is right-aligned with a 16-unit margin. Two buttons make a row 2*88+10 = 186 wide,
  // placed at x = 400-16-186 = 198 and, for a height of 134, at y = 134-16-30 = 88.
  const int row_w = count * button_w + (count - 1) * gap;
  pugi::xml_node row = frame.append_child("hbox");
  row.append_attribute("pos") = (std::to_string(width - 16 - row_w) + "," +
                                 std::to_string(height - 16 - button_h))
                                    .c_str();
  row.append_attribute("size") = "-1,-1";
  row.append_attribute("interval") = gap;
  for (int i = 0; i < count; ++i) {
    pugi::xml_node b = row.append_child("button");
    // These are the names that OnEvent, OnHostKeyDown, MoveFocus and FocusDefault look up.
    b.append_attribute("name") = MessageBoxDialog::ButtonName(i).c_str();
    b.append_attribute("size") =
        (std::to_string(button_w) + "," + std::to_string(button_h)).c_str();
    b.append_attribute("colorText") = "#222222";
    b.append_attribute("text") = buttons[i].label;
  }

  MessageBoxDialog dialog(buttons, default_index, cancel_result != 0,
                          cancel_result);
  // The scale is set before creation so that the first layout of the controls already uses the
  // owner's scale.
  dialog.SetScale(scale);
  // When the window cannot be created, the box returns 0 without showing anything.
  if (!dialog.CreateFromLayout(soui, owner, 0, 0, 0, 0))
    return 0;
  dialog.CenterWindow(owner);
  // Focus goes to the default button before the modal run, so Enter and the arrow keys start from
  // it. The window already exists at this point, so DoModal does not send WM_INITDIALOG.
  dialog.FocusDefault();
  return dialog.DoModal(owner);
}

}  // namespace SOUI
