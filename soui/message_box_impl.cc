/*
 * Builds and runs a message box from a layout template. SetMsgTemplate keeps one process-wide copy
 * of a <SOUI> layout. MessageBox picks the button set and the default button from `type`, builds
 * the dialog from that copy, fills the named title, text, icon and button controls, and runs it
 * modally. Each button's id attribute is set to its result, so a click reaches OnEvent as a
 * command whose id ends the dialog. OnHostKeyDown maps Ctrl+letter, Enter and Escape to results,
 * and DefWindowProc turns a close request into the cancel result or ignores it.
 */
#include "soui/message_box_impl.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <pugixml.hpp>

#include "base/strings/utf_string_conversions.h"
#include "platform/message_box.h"
#include "soui/tab_ctrl.h"
#include "soui/window.h"

namespace SOUI {

namespace {

constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;

// Allocated on the first successful SetMsgTemplate and kept for the rest of the process; each
// later call resets and refills it.
pugi::xml_document* g_template = nullptr;

const char* const kButtonNames[] = {"button1st", "button2nd", "button3rd"};

}  // namespace

bool SetMsgTemplate(const pugi::xml_node& layout) {
  // Only an element named SOUI is accepted; a null node or any other name leaves an earlier
  // template untouched.
  if (!layout || std::string(layout.name()) != "SOUI")
    return false;
  if (!g_template)
    g_template = new pugi::xml_document;
  // The reset comes first so the document holds exactly one copy, and first_child() in MessageBox
  // finds the newest layout.
  g_template->reset();
  g_template->append_copy(layout);
  return true;
}

bool HasMsgTemplate() {
  return g_template && g_template->first_child();
}

SMessageBoxImpl::SMessageBoxImpl() : SHostDialog("") {}

SMessageBoxImpl::~SMessageBoxImpl() = default;

int SMessageBoxImpl::MessageBox(HWND owner,
                                const std::u16string& text,
                                const std::u16string& caption,
                                unsigned type) {
  // Without a template nothing is shown and the answer is 0, the same as a failed creation.
  if (!HasMsgTemplate())
    return 0;
  const Button kOk = {"确定", platform::IDOK, 'O'};
  const Button kCancel = {"取消", platform::IDCANCEL, 'C'};
  const Button kAbort = {"中止", IDABORT, 'A'};
  const Button kRetry = {"重试", IDRETRY, 'R'};
  const Button kIgnore = {"忽略", IDIGNORE, 'I'};
  const Button kYes = {"是", platform::IDYES, 'Y'};
  const Button kNo = {"否", platform::IDNO, 'N'};
  // Only the button-type bits pick the set. The numeric cases 2 and 5 give Abort/Retry/Ignore and
  // Retry/Cancel, and any unlisted value falls to a lone OK whose cancel result is IDOK. Sets
  // without a Cancel keep cancel_result_ at 0, so Escape and a close request are ignored.
  switch (type & platform::MB_TYPEMASK) {
    case platform::MB_OKCANCEL:
      buttons_ = {kOk, kCancel};
      cancel_result_ = platform::IDCANCEL;
      break;
    case 2:
      buttons_ = {kAbort, kRetry, kIgnore};
      break;
    case platform::MB_YESNOCANCEL:
      buttons_ = {kYes, kNo, kCancel};
      cancel_result_ = platform::IDCANCEL;
      break;
    case platform::MB_YESNO:
      buttons_ = {kYes, kNo};
      break;
    case 5:
      buttons_ = {kRetry, kCancel};
      cancel_result_ = platform::IDCANCEL;
      break;
    default:
      buttons_ = {kOk};
      cancel_result_ = platform::IDOK;
      break;
  }
  // The default-button bits shifted down by 8 give an index into buttons_. An index past the set,
  // such as 2 in a Yes/No box, falls back to the first button, so Enter never indexes outside
  // buttons_.
  default_index_ = static_cast<int>((type & platform::MB_DEFMASK) >> 8);
  if (default_index_ >= static_cast<int>(buttons_.size()))
    default_index_ = 0;

  SetScale(LayoutScaleOf(owner));
  if (!CreateFromLayout(g_template->first_child(), owner, 0, 0, 0, 0))
    return 0;
  if (SWindow* title = FindChildByName("msgtitle"))
    title->SetWindowText(caption);
  if (SWindow* body = FindChildByName("msgtext"))
    body->SetWindowText(text);
  if (SWindow* icon = FindChildByName("msgicon"))
    icon->SetVisible((type & platform::MB_ICONMASK) != 0 &&
                     !icon->skin_name().empty());
  STabCtrl* pages = FindChildByName2<STabCtrl>("btnSwitch");
  if (pages) {
    // The page index is the button count minus one: a three-button box shows page 2.
    pages->SetCurSel(static_cast<int>(buttons_.size()) - 1);
    if (STabPage* page = pages->GetItem(pages->GetCurSel())) {
      // The layout names three buttons; a fourth would have no place.
      const size_t count = std::min(buttons_.size(), std::size(kButtonNames));
      for (size_t i = 0; i < count; ++i) {
        SWindow* button = page->FindChildByName(kButtonNames[i]);
        if (!button)
          continue;
        button->SetWindowText(base::UTF8ToUTF16(buttons_[i].caption));
        // The id carries the button's result, which OnEvent reads back as idFrom to end the
        // dialog.
        button->SetAttribute("id", std::to_string(buttons_[i].result), false);
        if (static_cast<int>(i) == default_index_ && button->IsFocusable())
          button->SetFocus();
      }
    }
  }
  CenterWindow(owner);
  return DoModal(owner);
}

bool SMessageBoxImpl::OnEvent(EventArgs* event) {
  if (event->GetID() != EVT_CMD || !event->sender)
    return false;
  const int id = event->idFrom;
  // In a box with no cancel result, an IDCANCEL command from a control whose name does not start
  // with "button" ends the dialog with the last button's result; a Yes/No box, for example,
  // answers IDNO.
  if (id == platform::IDCANCEL && cancel_result_ == 0 &&
      event->nameFrom.rfind("button", 0) != 0) {
    // The close control of a box without Cancel.
    EndDialog(buttons_.empty() ? platform::IDCANCEL : buttons_.back().result);
    return true;
  }
  // Any other positive id, including every button's result, ends the dialog with that id; zero or
  // negative ids fall through unhandled.
  if (id > 0) {
    EndDialog(id);
    return true;
  }
  return false;
}

bool SMessageBoxImpl::OnHostKeyDown(unsigned key) {
  GdkModifierType state;
  const bool ctrl =
      gtk_get_current_event_state(&state) && (state & GDK_CONTROL_MASK);
  // While Ctrl is held only the accelerator letters count; Ctrl with any other key, even Enter or
  // Escape, is left unhandled.
  if (ctrl) {
    for (const Button& button : buttons_) {
      if (key == button.accelerator) {
        EndDialog(button.result);
        return true;
      }
    }
    return false;
  }
  if (key == 0x0D && !buttons_.empty()) {  // Enter
    EndDialog(buttons_[default_index_].result);
    return true;
  }
  // Escape is always consumed, but it ends the dialog only when the box has a cancel result.
  if (key == 0x1B) {  // Escape
    if (cancel_result_)
      EndDialog(cancel_result_);
    return true;
  }
  return false;
}

LRESULT SMessageBoxImpl::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A close request follows the same rule as Escape and returns 0 without being passed to
  // SHostDialog::DefWindowProc.
  if (msg == WM_CLOSE) {
    if (cancel_result_)
      EndDialog(cancel_result_);
    return 0;
  }
  return SHostDialog::DefWindowProc(msg, wp, lp);
}

}  // namespace SOUI
