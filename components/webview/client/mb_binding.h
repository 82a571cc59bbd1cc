#ifndef COMPONENTS_WEBVIEW_CLIENT_MB_BINDING_H_
#define COMPONENTS_WEBVIEW_CLIENT_MB_BINDING_H_

#include "components/webview/mb.h"

// The entry points of "miniblink.dll" that the web-view control uses, bound
// once per process on the UI thread.
struct MbApi {
  mbInit_t mbInit = nullptr;
  mbCreateWebView_t mbCreateWebView = nullptr;
  mbSetHandle_t mbSetHandle = nullptr;
  mbSetHandleOffset_t mbSetHandleOffset = nullptr;
  mbSetTransparent_t mbSetTransparent = nullptr;
  mbSetAutoDrawToHwnd_t mbSetAutoDrawToHwnd = nullptr;
  mbLoadURL_t mbLoadURL = nullptr;
  mbResize_t mbResize = nullptr;
  mbGetLockedViewDC_t mbGetLockedViewDC = nullptr;
  mbUnlockViewDC_t mbUnlockViewDC = nullptr;
  mbFireMouseEvent_t mbFireMouseEvent = nullptr;
  mbFireMouseWheelEvent_t mbFireMouseWheelEvent = nullptr;
  mbFireKeyDownEvent_t mbFireKeyDownEvent = nullptr;
  mbFireKeyUpEvent_t mbFireKeyUpEvent = nullptr;
  mbFireKeyPressEvent_t mbFireKeyPressEvent = nullptr;
  mbSetFocus_t mbSetFocus = nullptr;
  mbKillFocus_t mbKillFocus = nullptr;
  mbGetCaretRect_t mbGetCaretRect = nullptr;
  mbGetCursorInfoType_t mbGetCursorInfoType = nullptr;
  mbSetDebugConfig_t mbSetDebugConfig = nullptr;
  mbOnPaintUpdated_t mbOnPaintUpdated = nullptr;
  mbOnNavigation_t mbOnNavigation = nullptr;
  mbOnCreateView_t mbOnCreateView = nullptr;
  mbOnJsQuery_t mbOnJsQuery = nullptr;
  mbOnLoadingFinish_t mbOnLoadingFinish = nullptr;
  mbResponseQuery_t mbResponseQuery = nullptr;
  mbDestroyWebView_t mbDestroyWebView = nullptr;

  // Every entry point was found and mbInit accepted the settings record.
  bool usable = false;
};

// Finds an entry point of the web-view layer by its name; null when there
// is none.
using MbEntryPointFinder = void* (*)(const char* name);

// Makes BindMiniblink take the entry points that `finder` answers, those of
// a web-view layer linked into the program, instead of loading
// "miniblink.dll". Call before the first binding. UI thread only.
void UseLinkedMiniblink(MbEntryPointFinder finder);

// Binds the library on the first call: allocates the settings record (kept
// for the life of the process), loads "miniblink.dll" by its bare name
// (unless UseLinkedMiniblink chose the linked entry points), calls mbInit
// and looks up every other entry point. Each missing entry
// point is reported with the message box "mb api not found" captioned with
// its name; a library that cannot be loaded at all, with one box captioned
// "miniblink.dll". Later calls answer the same bindings. UI thread only.
const MbApi& BindMiniblink();

// Whether the library has been bound in this process (by BindMiniblink).
bool IsMiniblinkBound();

#endif  // COMPONENTS_WEBVIEW_CLIENT_MB_BINDING_H_
