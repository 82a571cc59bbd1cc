/*
 * Stateless translation tables between window-message parameters, the library's cursor and query
 * vocabulary and the toolkit's cursor names. The control chains SystemCursorForMbCursor into
 * CursorNameForSystemCursor to name the page's cursor.
 */
#include "components/webview/client/mb_web_view_rules.h"

#include "components/webview/mb.h"
#include "platform/mouse_flags.h"

unsigned MbMouseFlags(uintptr_t wparam) {
  return platform::MouseFlagsOf(wparam);
}

unsigned MbKeyFlags(intptr_t lparam) {
  // Converted to unsigned first, so an lParam with bit 31 set still has each bit tested as is;
  // that lParam is negative when intptr_t is 32 bits. Other bits, such as the scan code, are
  // ignored.
  const auto bits = static_cast<uintptr_t>(lparam);
  unsigned flags = 0;
  if (bits & (uintptr_t{1} << 30))
    flags |= MB_KEY_FLAG_REPEAT;
  if (bits & (uintptr_t{1} << 24))
    flags |= MB_KEY_FLAG_EXTENDED;
  return flags;
}

// Several library types share one system cursor. Any type not listed, including 20 and negatives,
// falls to the arrow.
int SystemCursorForMbCursor(int cursor_type) {
  switch (cursor_type) {
    case 1:
      return kIdcCross;
    case 2:
      return kIdcHand;
    case 3:
      return kIdcIbeam;
    case 4:
      return kIdcWait;
    case 5:
      return kIdcHelp;
    case 6:
    case 13:
    case 15:
    case 19:
      return kIdcSizeWe;
    case 7:
    case 10:
    case 14:
    case 18:
      return kIdcSizeNs;
    case 8:
    case 12:
    case 16:
      return kIdcSizeNesw;
    case 9:
    case 11:
    case 17:
      return kIdcSizeNwse;
    case 29:
      return kIdcSizeAll;
    default:
      return kIdcArrow;
  }
}

// The arrow and any unlisted id both give the empty string, so the name alone does not tell them
// apart.
const char* CursorNameForSystemCursor(int system_cursor) {
  switch (system_cursor) {
    case kIdcIbeam:
      return "text";
    case kIdcWait:
      return "wait";
    case kIdcCross:
      return "crosshair";
    case kIdcSizeNwse:
      return "nwse-resize";
    case kIdcSizeNesw:
      return "nesw-resize";
    case kIdcSizeWe:
      return "ew-resize";
    case kIdcSizeNs:
      return "ns-resize";
    case kIdcSizeAll:
      return "move";
    case kIdcHand:
      return "pointer";
    case kIdcHelp:
      return "help";
    default:
      return "";
  }
}

// Compares exact bytes, so a different case or an added character gives kUnknown; the empty text
// does too.
PageQuery ClassifyPageQuery(std::string_view text) {
  if (text == "DragWnd")
    return PageQuery::kDragWnd;
  if (text == "CloseWnd")
    return PageQuery::kCloseWnd;
  if (text == "openNotice")
    return PageQuery::kOpenNotice;
  if (text == "isHighResolution")
    return PageQuery::kIsHighResolution;
  return PageQuery::kUnknown;
}
