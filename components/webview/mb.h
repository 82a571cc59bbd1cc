#ifndef COMPONENTS_WEBVIEW_MB_H_
#define COMPONENTS_WEBVIEW_MB_H_

// The interface of the web-view library "miniblink.dll": web views that
// render a page off screen, so that the embedding control draws the view's
// pixels itself, takes the control's input and answers the page's queries.
//
// Programs bind the library at run time (dlopen by its bare file name and
// dlsym of each entry point); the pointer types below give the entry points'
// signatures. Every entry point and every callback runs on the UI thread, the
// thread whose GLib main context the embedding program runs; none may be
// called before mbInit succeeded.
//
// Pages reach the embedding program through one script function that the
// library puts into every page:
//   window.mbQuery(customMsg, request, onResponse)
// delivers (customMsg, request) to the mbOnJsQuery callback; when the program
// answers with mbResponseQuery, the page's onResponse(customMsg, response)
// runs. A query that is never answered never calls onResponse.
//
// Pages with the "res" scheme ("res://setup.exe/eula.html") are served by the
// handler that mbSetResHandler installs.
//
// TLS: views verify server certificates against the system's trust store and
// against the certificate authority file of the [common] ca_file setting; a
// server whose chain that authority signs is allowed for exactly that host
// and certificate. A TLS error is never ignored.

#include <cairo.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MB_EXPORT __attribute__((visibility("default")))

typedef int mbBool;

// A view handle; 0 is no view.
typedef intptr_t mbWebView;

// The native window that hosts a view: the embedding toolkit's top-level
// GtkWindow (a GtkWidget*). The library takes the screen, the transient
// parent of the developer tools and nothing else from it.
typedef void* mbHostWindow;

// A "device context" holding a view's pixels: a cairo context whose target
// is a 32-bit image surface (CAIRO_FORMAT_ARGB32, premultiplied alpha) of
// the view's size, valid between mbGetLockedViewDC and mbUnlockViewDC.
typedef cairo_t* mbViewDC;

// The version of this interface, stored in the settings record.
#define MB_INTERFACE_VERSION 20210809

// The settings record passed to mbInit: zero-filled except for the
// interface version (32 bits at byte offset 220) and a pointer to the UTF-8
// configuration text at byte offset 232 ("{}": no options). The record is
// 236 bytes where pointers are 4 bytes wide and 240 where they are 8.
#define MB_SETTINGS_VERSION_OFFSET 220
#define MB_SETTINGS_CONFIG_OFFSET 232
#define MB_SETTINGS_SIZE (MB_SETTINGS_CONFIG_OFFSET + sizeof(void*))

// How a navigation came about; 0 is a click on a link.
typedef enum {
  MB_NAVIGATION_TYPE_LINK_CLICK = 0,
  MB_NAVIGATION_TYPE_FORM_SUBMIT = 1,
  MB_NAVIGATION_TYPE_BACK_FORWARD = 2,
  MB_NAVIGATION_TYPE_RELOAD = 3,
  MB_NAVIGATION_TYPE_FORM_RESUBMIT = 4,
  MB_NAVIGATION_TYPE_OTHER = 5,
} mbNavigationType;

// The window a page asks for with window.open or a link target.
typedef struct {
  int x;
  int y;
  int width;
  int height;
  mbBool menuBarVisible;
  mbBool statusBarVisible;
  mbBool toolBarVisible;
  mbBool locationBarVisible;
  mbBool scrollbarsVisible;
  mbBool resizable;
  mbBool fullscreen;
} mbWindowFeatures;

typedef struct {
  int x;
  int y;
  int w;
  int h;
} mbRect;

// Cursor types that mbGetCursorInfoType answers.
typedef enum {
  MB_CURSOR_POINTER = 0,
  MB_CURSOR_CROSS = 1,
  MB_CURSOR_HAND = 2,
  MB_CURSOR_IBEAM = 3,
  MB_CURSOR_WAIT = 4,
  MB_CURSOR_HELP = 5,
  MB_CURSOR_EAST_RESIZE = 6,
  MB_CURSOR_NORTH_RESIZE = 7,
  MB_CURSOR_NORTH_EAST_RESIZE = 8,
  MB_CURSOR_NORTH_WEST_RESIZE = 9,
  MB_CURSOR_SOUTH_RESIZE = 10,
  MB_CURSOR_SOUTH_EAST_RESIZE = 11,
  MB_CURSOR_SOUTH_WEST_RESIZE = 12,
  MB_CURSOR_WEST_RESIZE = 13,
  MB_CURSOR_NORTH_SOUTH_RESIZE = 14,
  MB_CURSOR_EAST_WEST_RESIZE = 15,
  MB_CURSOR_NORTH_EAST_SOUTH_WEST_RESIZE = 16,
  MB_CURSOR_NORTH_WEST_SOUTH_EAST_RESIZE = 17,
  MB_CURSOR_ROW_RESIZE = 18,
  MB_CURSOR_COLUMN_RESIZE = 19,
  MB_CURSOR_VERTICAL_TEXT = 20,
  MB_CURSOR_NOT_ALLOWED = 21,
  MB_CURSOR_PROGRESS = 22,
  MB_CURSOR_GRAB = 23,
  MB_CURSOR_GRABBING = 24,
  MB_CURSOR_MOVE = 29,
  MB_CURSOR_NONE = 30,
} mbCursorType;

// Keyboard flags of the key entry points.
#define MB_KEY_FLAG_REPEAT 0x4000
#define MB_KEY_FLAG_EXTENDED 0x0100

// Mouse flags of the mouse entry points.
#define MB_LBUTTON 0x01
#define MB_RBUTTON 0x02
#define MB_SHIFT 0x04
#define MB_CONTROL 0x08
#define MB_MBUTTON 0x10

// Callbacks. `param` is the value given when the callback was registered.
// A part of the view's pixels changed: the rectangle in view coordinates.
// The first call comes with the first page's first frame.
typedef void (*mbPaintUpdatedCallback)(mbWebView webView,
                                       void* param,
                                       mbViewDC dc,
                                       int x,
                                       int y,
                                       int cx,
                                       int cy);
// The view is about to navigate its page to `url`; false keeps the page.
typedef mbBool (*mbNavigationCallback)(mbWebView webView,
                                       void* param,
                                       mbNavigationType navigationType,
                                       const char* url);
// The page asks for a new window; answering 0 opens none. A view returned
// here is not used: no page ever opens a second window.
typedef mbWebView (*mbCreateViewCallback)(
    mbWebView webView,
    void* param,
    mbNavigationType navigationType,
    const char* url,
    const mbWindowFeatures* windowFeatures);
// The page called window.mbQuery(customMsg, request, ...). `es` is not
// used. Answer with mbResponseQuery (webView, queryId, ...), now or later.
typedef void (*mbJsQueryCallback)(mbWebView webView,
                                  void* param,
                                  void* es,
                                  int64_t queryId,
                                  int customMsg,
                                  const char* request);

typedef enum {
  MB_LOADING_SUCCEEDED = 0,
  MB_LOADING_FAILED = 1,
  MB_LOADING_CANCELED = 2,
} mbLoadingResult;
// The view's page (its main frame) finished loading: `result` tells how;
// `failedReason` says why a load failed: the network's error or "HTTP "
// and the page's error status ("" otherwise). `frameId` is always null.
typedef void (*mbLoadingFinishCallback)(mbWebView webView,
                                        void* param,
                                        void* frameId,
                                        const char* url,
                                        mbLoadingResult result,
                                        const char* failedReason);

// Serves a page of the "res" scheme: `url` is the whole address. Answers
// true and sets *data, *size and *mimeType ("text/html") when it has the
// page; the library copies the bytes before the handler is called again.
// False: the page is not found.
typedef mbBool (*mbResHandler)(void* param,
                               const char* url,
                               const void** data,
                               size_t* size,
                               const char** mimeType);

// Entry points, with the types of their pointers for dlsym. `args` is a
// parenthesized parameter list and `ret` a type: neither can take more
// parentheses.
#define MB_DECLARE(ret, name, args) \
  MB_EXPORT ret name args;          \
  typedef ret(*name##_t) args;  // NOLINT(bugprone-macro-parentheses)

// Checks the settings record and starts the library; false when the record
// is not of this interface version or the window system is not available.
// Later calls answer the first call's result.
MB_DECLARE(mbBool, mbInit, (const void* settings))
// A new view of size 0 × 0 with no page; 0 when mbInit did not succeed.
MB_DECLARE(mbWebView, mbCreateWebView, (void))
MB_DECLARE(void, mbDestroyWebView, (mbWebView webView))
MB_DECLARE(void, mbSetHandle, (mbWebView webView, mbHostWindow window))
// Where the view lies in its host window (its top-left corner, device
// pixels), for the input method's windows.
MB_DECLARE(void, mbSetHandleOffset, (mbWebView webView, int x, int y))
MB_DECLARE(void, mbSetTransparent, (mbWebView webView, mbBool transparent))
// Off screen the library never draws into the host window; true is
// accepted and has no other effect.
MB_DECLARE(void, mbSetAutoDrawToHwnd, (mbWebView webView, mbBool autoDraw))
MB_DECLARE(void, mbLoadURL, (mbWebView webView, const char* url))
MB_DECLARE(void, mbResize, (mbWebView webView, int width, int height))
MB_DECLARE(mbViewDC, mbGetLockedViewDC, (mbWebView webView))
MB_DECLARE(void, mbUnlockViewDC, (mbWebView webView))
// `message` is a window message number from WM_MOUSEMOVE (0x200) to
// WM_MBUTTONDBLCLK (0x209); x, y in view coordinates; flags MB_LBUTTON...
MB_DECLARE(mbBool,
           mbFireMouseEvent,
           (mbWebView webView, unsigned message, int x, int y, unsigned flags))
MB_DECLARE(mbBool,
           mbFireMouseWheelEvent,
           (mbWebView webView, int x, int y, int delta, unsigned flags))
// `virtualKeyCode` is a Windows virtual-key code; flags MB_KEY_FLAG_*.
MB_DECLARE(mbBool,
           mbFireKeyDownEvent,
           (mbWebView webView,
            unsigned virtualKeyCode,
            unsigned flags,
            mbBool systemKey))
MB_DECLARE(mbBool,
           mbFireKeyUpEvent,
           (mbWebView webView,
            unsigned virtualKeyCode,
            unsigned flags,
            mbBool systemKey))
// `charCode` is a UTF-16 code unit (a character typed or committed by an
// input method); control characters are taken by mbFireKeyDownEvent.
MB_DECLARE(
    mbBool,
    mbFireKeyPressEvent,
    (mbWebView webView, unsigned charCode, unsigned flags, mbBool systemKey))
MB_DECLARE(void, mbSetFocus, (mbWebView webView))
MB_DECLARE(void, mbKillFocus, (mbWebView webView))
// The text caret of the focused editable element, in view coordinates;
// all 0 when there is none.
MB_DECLARE(mbRect, mbGetCaretRect, (mbWebView webView))
MB_DECLARE(int, mbGetCursorInfoType, (mbWebView webView))
// "showDevTools": opens the developer tools (the engine's own inspector;
// `param`, an inspector page path, is not used). Other debug strings are
// ignored.
MB_DECLARE(void,
           mbSetDebugConfig,
           (mbWebView webView, const char* debugString, const char* param))
MB_DECLARE(void,
           mbOnPaintUpdated,
           (mbWebView webView, mbPaintUpdatedCallback callback, void* param))
MB_DECLARE(void,
           mbOnNavigation,
           (mbWebView webView, mbNavigationCallback callback, void* param))
MB_DECLARE(void,
           mbOnCreateView,
           (mbWebView webView, mbCreateViewCallback callback, void* param))
MB_DECLARE(void,
           mbOnJsQuery,
           (mbWebView webView, mbJsQueryCallback callback, void* param))
MB_DECLARE(void,
           mbOnLoadingFinish,
           (mbWebView webView, mbLoadingFinishCallback callback, void* param))
MB_DECLARE(
    void,
    mbResponseQuery,
    (mbWebView webView, int64_t queryId, int customMsg, const char* response))
// Installs the handler of the "res" scheme for every view (null removes
// it). May be called before or after mbInit.
MB_DECLARE(void, mbSetResHandler, (mbResHandler handler, void* param))

#undef MB_DECLARE

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // COMPONENTS_WEBVIEW_MB_H_
