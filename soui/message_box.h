// Message boxes: a modal toolkit dialog with the caption as its window
// title (also drawn in its title bar), the text and the buttons of `type`
// (MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO,
// MB_RETRYCANCEL), answering the pressed button's result. Keyboard: Enter
// presses the focused button (at first the default one, MB_DEFBUTTONn,
// else the first); Tab and the arrows move the focus; Escape and a close
// request of the window system answer IDCANCEL where there is a Cancel
// button (IDOK for MB_OK) and are ignored otherwise. It runs a nested loop
// on the UI thread (modal_loop.h) with its owner disabled.
//
// The application object makes platform::MessageBoxW/A show this dialog.

#ifndef SOUI_MESSAGE_BOX_H_
#define SOUI_MESSAGE_BOX_H_

#include <string>

#include "soui/swnd_types.h"

namespace SOUI {

int SMessageBox(HWND owner,
                const std::u16string& text,
                const std::u16string& caption,
                unsigned type);

}  // namespace SOUI

#endif  // SOUI_MESSAGE_BOX_H_
