/*
 * Resolves an entry-point name to the address of the matching mb* function, for a program that
 * links this layer directly instead of loading it. A fixed static table pairs each exported name
 * with its function's address, taken through reinterpret_cast to void*. Lookup is a linear scan
 * with an exact, case-sensitive strcmp. The caller casts the result back to the matching *_t
 * pointer type that mb.h declares.
 */
#include "components/webview/linked_entry_points.h"

#include <cstring>

#include "components/webview/mb.h"

namespace webview {

void* FindLinkedEntryPoint(const char* name) {
  // Built once as a function-local static. A name present here but missing from mb.h would fail to
  // compile, since each address refers to the declared function.
  static const struct {
    const char* name;
    void* address;
  } kEntryPoints[] = {
      {"mbInit", reinterpret_cast<void*>(&mbInit)},
      {"mbCreateWebView", reinterpret_cast<void*>(&mbCreateWebView)},
      {"mbDestroyWebView", reinterpret_cast<void*>(&mbDestroyWebView)},
      {"mbSetHandle", reinterpret_cast<void*>(&mbSetHandle)},
      {"mbSetHandleOffset", reinterpret_cast<void*>(&mbSetHandleOffset)},
      {"mbSetTransparent", reinterpret_cast<void*>(&mbSetTransparent)},
      {"mbSetAutoDrawToHwnd", reinterpret_cast<void*>(&mbSetAutoDrawToHwnd)},
      {"mbLoadURL", reinterpret_cast<void*>(&mbLoadURL)},
      {"mbResize", reinterpret_cast<void*>(&mbResize)},
      {"mbGetLockedViewDC", reinterpret_cast<void*>(&mbGetLockedViewDC)},
      {"mbUnlockViewDC", reinterpret_cast<void*>(&mbUnlockViewDC)},
      {"mbFireMouseEvent", reinterpret_cast<void*>(&mbFireMouseEvent)},
      {"mbFireMouseWheelEvent", reinterpret_cast<void*>(&mbFireMouseWheelEvent)},
      {"mbFireKeyDownEvent", reinterpret_cast<void*>(&mbFireKeyDownEvent)},
      {"mbFireKeyUpEvent", reinterpret_cast<void*>(&mbFireKeyUpEvent)},
      {"mbFireKeyPressEvent", reinterpret_cast<void*>(&mbFireKeyPressEvent)},
      {"mbSetFocus", reinterpret_cast<void*>(&mbSetFocus)},
      {"mbKillFocus", reinterpret_cast<void*>(&mbKillFocus)},
      {"mbGetCaretRect", reinterpret_cast<void*>(&mbGetCaretRect)},
      {"mbGetCursorInfoType", reinterpret_cast<void*>(&mbGetCursorInfoType)},
      {"mbSetDebugConfig", reinterpret_cast<void*>(&mbSetDebugConfig)},
      {"mbOnPaintUpdated", reinterpret_cast<void*>(&mbOnPaintUpdated)},
      {"mbOnNavigation", reinterpret_cast<void*>(&mbOnNavigation)},
      {"mbOnCreateView", reinterpret_cast<void*>(&mbOnCreateView)},
      {"mbOnJsQuery", reinterpret_cast<void*>(&mbOnJsQuery)},
      {"mbOnLoadingFinish", reinterpret_cast<void*>(&mbOnLoadingFinish)},
      {"mbResponseQuery", reinterpret_cast<void*>(&mbResponseQuery)},
      {"mbSetResHandler", reinterpret_cast<void*>(&mbSetResHandler)},
  };
  // A null name matches nothing, so it falls through to null instead of reaching strcmp.
  for (const auto& entry : kEntryPoints) {
    if (name && std::strcmp(entry.name, name) == 0)
      return entry.address;
  }
  // Unknown names, including names that differ only in case, give null.
  return nullptr;
}

}  // namespace webview
