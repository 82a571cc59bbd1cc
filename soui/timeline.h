// The timeline: a host window calls OnNextFrame of every registered
// handler at each tick of a 10 ms frame timer, which runs only while at
// least one handler is registered.

#ifndef SOUI_TIMELINE_H_
#define SOUI_TIMELINE_H_

namespace SOUI {

class ITimelineHandler {
 public:
  virtual void OnNextFrame() = 0;

 protected:
  virtual ~ITimelineHandler() = default;
};

inline constexpr unsigned kFrameIntervalMs = 10;

}  // namespace SOUI

#endif  // SOUI_TIMELINE_H_
