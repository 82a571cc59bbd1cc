#ifndef BASE_MESSAGE_LOOP_MESSAGE_PUMP_GLIB_H_
#define BASE_MESSAGE_LOOP_MESSAGE_PUMP_GLIB_H_

#include <atomic>
#include <memory>

#include "base/message_loop/message_pump.h"

typedef struct _GMainContext GMainContext;
typedef struct _GPollFD GPollFD;
typedef struct _GSource GSource;

namespace base {

// The UI pump: iterates the default GLib main context, so window-system
// events and our tasks share the thread. A GSource on that context runs our
// work, including inside nested GLib loops (modal dialogs).
class MessagePumpGlib : public MessagePump {
 public:
  MessagePumpGlib();
  ~MessagePumpGlib() override;

  void Run(Delegate* delegate) override;
  void Quit() override;
  void ScheduleWork() override;
  void ScheduleDelayedWork(const TimeTicks& delayed_work_time) override;

  // GSource callbacks.
  int HandlePrepare();
  bool HandleCheck();
  void HandleDispatch();

 private:
  struct RunState;

  RunState* state_ = nullptr;
  GMainContext* context_ = nullptr;
  GSource* work_source_ = nullptr;
  std::unique_ptr<GPollFD> wakeup_gpollfd_;
  int wakeup_fd_ = -1;
  TimeTicks delayed_work_time_;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_PUMP_GLIB_H_
