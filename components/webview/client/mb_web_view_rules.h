#ifndef COMPONENTS_WEBVIEW_CLIENT_MB_WEB_VIEW_RULES_H_
#define COMPONENTS_WEBVIEW_CLIENT_MB_WEB_VIEW_RULES_H_

#include <cstdint>
#include <string_view>

// The rules of the web-view control that do not depend on the
// window toolkit: message parameters to the library's input flags, the
// library's cursor types to system cursors, and the page queries.

// Mouse flags for the library from a mouse message's wParam: MK_CONTROL,
// MK_SHIFT, MK_LBUTTON, MK_MBUTTON and MK_RBUTTON keep their bits; every
// other bit is dropped.
unsigned MbMouseFlags(uintptr_t wparam);

// Key flags for the library from a key message's lParam: 0x4000 when the
// key was already down (bit 30), plus 0x100 for an extended key (bit 24).
unsigned MbKeyFlags(intptr_t lparam);

// System cursor ids (the values of IDC_ARROW...).
inline constexpr int kIdcArrow = 32512;
inline constexpr int kIdcIbeam = 32513;
inline constexpr int kIdcWait = 32514;
inline constexpr int kIdcCross = 32515;
inline constexpr int kIdcSizeNwse = 32642;
inline constexpr int kIdcSizeNesw = 32643;
inline constexpr int kIdcSizeWe = 32644;
inline constexpr int kIdcSizeNs = 32645;
inline constexpr int kIdcSizeAll = 32646;
inline constexpr int kIdcHand = 32649;
inline constexpr int kIdcHelp = 32651;

// The system cursor for a cursor type of the library.
int SystemCursorForMbCursor(int cursor_type);

// The GDK (CSS) cursor name of a system cursor id; "" for the arrow.
const char* CursorNameForSystemCursor(int system_cursor);

// What a page asks with its query text (whole text, case-sensitive).
enum class PageQuery {
  kDragWnd,           // "DragWnd": drag the window by its caption
  kCloseWnd,          // "CloseWnd": close the hosting window; answer "ok"
  kOpenNotice,        // "openNotice": post UM_OPEN_NOTICE to the window
  kIsHighResolution,  // "isHighResolution": answer "True" or "False"
  kUnknown,           // anything else: no action, no answer
};
PageQuery ClassifyPageQuery(std::string_view text);

// The answer to "isHighResolution".
inline const char* HighResolutionAnswer(bool high_resolution) {
  return high_resolution ? "True" : "False";
}

#endif  // COMPONENTS_WEBVIEW_CLIENT_MB_WEB_VIEW_RULES_H_
