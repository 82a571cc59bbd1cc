// The nested loop of modal dialogs and message boxes. It runs on the UI
// thread inside whatever called it (often a posted task) and keeps
// serving window-system events, window messages and every posted task,
// immediate and delayed, as the UI loop itself does: a worker's reply
// posted while a message box is open runs while it is open.

#ifndef SOUI_MODAL_LOOP_H_
#define SOUI_MODAL_LOOP_H_

#include <functional>

namespace SOUI {

// Runs a nested loop until the closure handed to `started` is called.
void RunModalLoop(
    const std::function<void(std::function<void()> quit)>& started);

// Asks the UI thread's loops to end: the innermost loop ends once idle,
// and a modal loop that ends while the request stands passes it on to the
// loop around it, so a program asked to end (SIGTERM, a logout) while a
// dialog or message box is open ends too instead of returning to the
// window behind the dialog.
void PostQuitMessage();

}  // namespace SOUI

#endif  // SOUI_MODAL_LOOP_H_
