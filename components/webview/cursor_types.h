#ifndef COMPONENTS_WEBVIEW_CURSOR_TYPES_H_
#define COMPONENTS_WEBVIEW_CURSOR_TYPES_H_

#include <gtk/gtk.h>

namespace webview {

// The cursor type number (mbCursorType) of the cursor that the engine has
// set on `window`; MB_CURSOR_POINTER for none or one it did not name.
int CursorTypeOfWindow(GdkWindow* window);

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_CURSOR_TYPES_H_
