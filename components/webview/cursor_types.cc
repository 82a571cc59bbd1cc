/*
 * Finds which library cursor type the engine has set on a GDK window. The cursor is first compared
 * by identity with the display's cursor for each CSS name in kNamedCursors; failing that, GDK's
 * own cursor type is checked; anything else gives the pointer.
 */
#include "components/webview/cursor_types.h"

#include <string_view>

#include "components/webview/mb.h"

namespace webview {

namespace {

// Pairs a CSS cursor name with the library's cursor type number.
struct NamedCursor {
  const char* name;
  int type;
};

// The engine sets named cursors (the CSS cursor names); the display keeps
// one cursor object per name, so the cursor set on the window is compared
// with the object of each name.
constexpr NamedCursor kNamedCursors[] = {
    {"default", MB_CURSOR_POINTER},
    {"crosshair", MB_CURSOR_CROSS},
    {"pointer", MB_CURSOR_HAND},
    {"text", MB_CURSOR_IBEAM},
    {"wait", MB_CURSOR_WAIT},
    {"help", MB_CURSOR_HELP},
    {"e-resize", MB_CURSOR_EAST_RESIZE},
    {"n-resize", MB_CURSOR_NORTH_RESIZE},
    {"ne-resize", MB_CURSOR_NORTH_EAST_RESIZE},
    {"nw-resize", MB_CURSOR_NORTH_WEST_RESIZE},
    {"s-resize", MB_CURSOR_SOUTH_RESIZE},
    {"se-resize", MB_CURSOR_SOUTH_EAST_RESIZE},
    {"sw-resize", MB_CURSOR_SOUTH_WEST_RESIZE},
    {"w-resize", MB_CURSOR_WEST_RESIZE},
    {"ns-resize", MB_CURSOR_NORTH_SOUTH_RESIZE},
    {"ew-resize", MB_CURSOR_EAST_WEST_RESIZE},
    {"nesw-resize", MB_CURSOR_NORTH_EAST_SOUTH_WEST_RESIZE},
    {"nwse-resize", MB_CURSOR_NORTH_WEST_SOUTH_EAST_RESIZE},
    {"row-resize", MB_CURSOR_ROW_RESIZE},
    {"col-resize", MB_CURSOR_COLUMN_RESIZE},
    {"vertical-text", MB_CURSOR_VERTICAL_TEXT},
    {"not-allowed", MB_CURSOR_NOT_ALLOWED},
    {"no-drop", MB_CURSOR_NOT_ALLOWED},
    {"progress", MB_CURSOR_PROGRESS},
    {"grab", MB_CURSOR_GRAB},
    {"grabbing", MB_CURSOR_GRABBING},
    {"move", MB_CURSOR_MOVE},
    {"all-scroll", MB_CURSOR_MOVE},
    {"none", MB_CURSOR_NONE},
};

}  // namespace

int CursorTypeOfWindow(GdkWindow* window) {
  // A null window or a window with no cursor both give the pointer.
  if (!window)
    return MB_CURSOR_POINTER;
  GdkCursor* cursor = gdk_window_get_cursor(window);
  if (!cursor)
    return MB_CURSOR_POINTER;
  GdkDisplay* display = gdk_window_get_display(window);
  for (const NamedCursor& entry : kNamedCursors) {
    // A name the display cannot provide gives null and is skipped. The reference taken here is
    // dropped right after the pointer comparison.
    GdkCursor* named = gdk_cursor_new_from_name(display, entry.name);
    if (!named)
      continue;
    const bool same = named == cursor;
    g_object_unref(named);
    // The first match wins, so duplicate types such as "not-allowed" and "no-drop" do not
    // conflict.
    if (same)
      return entry.type;
  }
  // Falls back to cursors made from a GDK cursor type rather than a name; only five types are
  // recognised.
  switch (gdk_cursor_get_cursor_type(cursor)) {
    case GDK_XTERM:
      return MB_CURSOR_IBEAM;
    case GDK_HAND1:
    case GDK_HAND2:
      return MB_CURSOR_HAND;
    case GDK_WATCH:
      return MB_CURSOR_WAIT;
    case GDK_CROSSHAIR:
      return MB_CURSOR_CROSS;
    case GDK_BLANK_CURSOR:
      return MB_CURSOR_NONE;
    default:
      return MB_CURSOR_POINTER;
  }
}

}  // namespace webview
