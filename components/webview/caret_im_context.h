#ifndef COMPONENTS_WEBVIEW_CARET_IM_CONTEXT_H_
#define COMPONENTS_WEBVIEW_CARET_IM_CONTEXT_H_

#include <webkit2/webkit2.h>

#include "components/webview/mb.h"

namespace webview {

// The input-method context of a view. Text comes typed or committed through
// the key entry points, so the context filters no key; it keeps the caret
// rectangle that the engine reports for the focused editable element, in
// view coordinates, for the embedding program to place its input-method
// windows.
WebKitInputMethodContext* CreateCaretImContext();
mbRect GetCaretRect(WebKitInputMethodContext* context);

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_CARET_IM_CONTEXT_H_
