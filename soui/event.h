// Events that controls fire: the command event of a click, the left button
// released over a control, the mouse entering a control. Handlers receive
// the event and answer whether they handled it.

#ifndef SOUI_EVENT_H_
#define SOUI_EVENT_H_

#include <functional>
#include <string>

namespace SOUI {

class SWindow;

enum EventId {
  EVT_CMD = 10000,
  EVT_LBUTTONUP = 10001,
  EVT_MOUSE_HOVER = 10002,
  EVT_MOUSE_LEAVE = 10003,
};

struct EventArgs {
  explicit EventArgs(int event_id, SWindow* sender);
  virtual ~EventArgs() = default;
  int GetID() const { return id; }

  int id;
  SWindow* sender;
  // The sender's name and id when the event was fired.
  std::string nameFrom;
  int idFrom = 0;
  // Set by a handler that took the event; later handlers do not see it.
  bool handled = false;
};

struct EventCmd : EventArgs {
  explicit EventCmd(SWindow* sender) : EventArgs(EVT_CMD, sender) {}
};
struct EventLButtonUp : EventArgs {
  explicit EventLButtonUp(SWindow* sender) : EventArgs(EVT_LBUTTONUP, sender) {}
};
struct EventSwndMouseHover : EventArgs {
  explicit EventSwndMouseHover(SWindow* sender)
      : EventArgs(EVT_MOUSE_HOVER, sender) {}
};
struct EventSwndMouseLeave : EventArgs {
  explicit EventSwndMouseLeave(SWindow* sender)
      : EventArgs(EVT_MOUSE_LEAVE, sender) {}
};

// A subscriber: answers true when it handled the event.
using EventHandler = std::function<bool(EventArgs*)>;

}  // namespace SOUI

#endif  // SOUI_EVENT_H_
