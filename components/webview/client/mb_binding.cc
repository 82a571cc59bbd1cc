#include "components/webview/client/mb_binding.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "platform/message_box.h"

namespace {

bool g_bound = false;
MbEntryPointFinder g_linked_finder = nullptr;

// The library loaded by name: found by dlsym in it.
void* g_library = nullptr;
void* FindInLoadedLibrary(const char* name) {
  return dlsym(g_library, name);
}

template <typename T>
void Lookup(MbEntryPointFinder find,
            const char* name,
            T* slot,
            bool* all_found) {
  *slot = reinterpret_cast<T>(find(name));
  if (!*slot) {
    *all_found = false;
    platform::MessageBoxA(nullptr, "mb api not found", name, platform::MB_OK);
  }
}

}  // namespace

void UseLinkedMiniblink(MbEntryPointFinder finder) {
  g_linked_finder = finder;
}

const MbApi& BindMiniblink() {
  static MbApi api;
  if (g_bound)
    return api;
  g_bound = true;

  // Zero-filled; the interface version and the configuration text are the
  // only values the library reads. Static: the record outlives the call for
  // a library that keeps it.
  static const char kConfig[] = "{}";
  static unsigned char settings[MB_SETTINGS_SIZE] = {};
  const uint32_t version = MB_INTERFACE_VERSION;
  const char* config = kConfig;
  std::memcpy(settings + MB_SETTINGS_VERSION_OFFSET, &version, sizeof(version));
  std::memcpy(settings + MB_SETTINGS_CONFIG_OFFSET, &config, sizeof(config));

  MbEntryPointFinder find = g_linked_finder;
  if (!find) {
    // The program's own folder comes first in the search ($ORIGIN).
    g_library = dlopen("miniblink.dll", RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
      // One box for the whole library rather than one per entry point; the
      // web views stay inert.
      platform::MessageBoxA(nullptr, "mb api not found", "miniblink.dll",
                            platform::MB_OK);
      return api;
    }
    find = &FindInLoadedLibrary;
  }
  bool all_found = true;
  Lookup(find, "mbInit", &api.mbInit, &all_found);
  const bool initialized = api.mbInit && api.mbInit(settings);
#define MB_LOOKUP(name) Lookup(find, #name, &api.name, &all_found)
  MB_LOOKUP(mbCreateWebView);
  MB_LOOKUP(mbSetHandle);
  MB_LOOKUP(mbSetHandleOffset);
  MB_LOOKUP(mbSetTransparent);
  MB_LOOKUP(mbSetAutoDrawToHwnd);
  MB_LOOKUP(mbLoadURL);
  MB_LOOKUP(mbResize);
  MB_LOOKUP(mbGetLockedViewDC);
  MB_LOOKUP(mbUnlockViewDC);
  MB_LOOKUP(mbFireMouseEvent);
  MB_LOOKUP(mbFireMouseWheelEvent);
  MB_LOOKUP(mbFireKeyDownEvent);
  MB_LOOKUP(mbFireKeyUpEvent);
  MB_LOOKUP(mbFireKeyPressEvent);
  MB_LOOKUP(mbSetFocus);
  MB_LOOKUP(mbKillFocus);
  MB_LOOKUP(mbGetCaretRect);
  MB_LOOKUP(mbGetCursorInfoType);
  MB_LOOKUP(mbSetDebugConfig);
  MB_LOOKUP(mbOnPaintUpdated);
  MB_LOOKUP(mbOnNavigation);
  MB_LOOKUP(mbOnCreateView);
  MB_LOOKUP(mbOnJsQuery);
  MB_LOOKUP(mbOnLoadingFinish);
  MB_LOOKUP(mbResponseQuery);
  MB_LOOKUP(mbDestroyWebView);
#undef MB_LOOKUP
  api.usable = all_found && initialized;
  return api;
}

bool IsMiniblinkBound() {
  return g_bound;
}
