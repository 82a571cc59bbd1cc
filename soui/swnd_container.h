// What a control needs from outside itself, as interfaces: the program's
// UI tables (IUiResources, the application implements it) and the window
// that hosts the control (ISwndContainer, the host window implements it).
// A control reaches both through its container, set when it joins a
// host's tree.

#ifndef SOUI_SWND_CONTAINER_H_
#define SOUI_SWND_CONTAINER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "soui/event.h"
#include "soui/swnd_types.h"
#include "soui/timeline.h"

namespace SOUI {

class ISkinObj;
class SWindow;

class IUiResources {
 public:
  virtual ~IUiResources() = default;
  // A layout value with its string reference ("@string/x") resolved.
  virtual std::string ResolveString(const std::string& value) const = 0;
  // A colour value ("#rrggbb", "rgb(...)", "@color/x", ...) as ARGB; false
  // when it is none.
  virtual bool ParseColor(const std::string& value, uint32_t* argb) const = 0;
  // Attributes of a style class, or null.
  virtual const std::map<std::string, std::string>* GetStyle(
      const std::string& name) const = 0;
  // The default class of a control kind, or "".
  virtual std::string GetDefaultClass(const std::string& kind) const = 0;
  // A new control of a layout tag, or null for an unknown one.
  virtual std::unique_ptr<SWindow> CreateWindowByName(
      const std::string& name) const = 0;
  // The skin of `name` for a layout scale, or null.
  virtual const ISkinObj* GetSkin(const std::string& name, int scale) const = 0;
  // The default font.
  virtual const std::string& default_font_face() const = 0;
  virtual int default_font_size() const = 0;
};

class ISwndContainer {
 public:
  virtual ~ISwndContainer() = default;
  // The program's UI tables; null when there are none.
  virtual IUiResources* GetUiResources() const = 0;
  // The native window of the host.
  virtual HWND GetHostHwnd() = 0;
  // The layout scale: 100 or 200.
  virtual int GetScale() const = 0;
  // Repaint requests and layout, in device pixels.
  virtual void InvalidateRect(const CRect& rect) = 0;
  virtual void RequestRelayout() = 0;
  // The event map: events that no subscriber took. True when handled.
  virtual bool OnEvent(EventArgs* event) = 0;
  // A control leaves the tree.
  virtual bool OnWindowGone(SWindow* swnd) = 0;
  virtual bool IsSwndAlive(SWindow* swnd) const = 0;
  // Per-control timers.
  virtual bool SetSwndTimer(SWindow* swnd, char id, UINT elapse_ms) = 0;
  virtual void KillSwndTimer(SWindow* swnd, char id) = 0;
  // Focus and mouse capture.
  virtual void SetFocusSwnd(SWindow* swnd) = 0;
  virtual SWindow* GetFocusSwnd() const = 0;
  virtual void SetCaptureSwnd(SWindow* swnd) = 0;
  // The timeline.
  virtual void RegisterTimelineHandler(ITimelineHandler* handler) = 0;
  virtual void UnregisterTimelineHandler(ITimelineHandler* handler) = 0;
  // Starts dragging the host window with the pointer.
  virtual void BeginMoveDrag() = 0;
};

}  // namespace SOUI

#endif  // SOUI_SWND_CONTAINER_H_
