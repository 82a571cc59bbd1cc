#ifndef COMPONENTS_WEBVIEW_CARET_IM_CONTEXT_H_
#define COMPONENTS_WEBVIEW_CARET_IM_CONTEXT_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "components/webview/mb.h"

namespace webview {

// The input-method context of a view: the window system's input method,
// working for the host window that shows the view. Key events the view is
// given pass through the input method, whose composed and committed text
// reaches the page; its candidate window is placed at the caret. The
// context keeps the caret rectangle that the engine reports for the
// focused editable element, in view coordinates.
WebKitInputMethodContext* CreateCaretImContext();
mbRect GetCaretRect(WebKitInputMethodContext* context);

// The host window the view is shown in (null: none; not owned, forgotten
// when it goes) and the view's top-left corner in it, in device
// pixels; `scale` is the window system's scale of the host.
void SetCaretImHost(WebKitInputMethodContext* context,
                    GtkWidget* host,
                    int origin_x,
                    int origin_y,
                    int scale);

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_CARET_IM_CONTEXT_H_
