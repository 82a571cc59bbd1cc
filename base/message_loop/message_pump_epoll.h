#ifndef BASE_MESSAGE_LOOP_MESSAGE_PUMP_EPOLL_H_
#define BASE_MESSAGE_LOOP_MESSAGE_PUMP_EPOLL_H_

#include <map>
#include <memory>
#include <vector>

#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/message_loop/message_pump.h"

namespace base {

// The IO pump: an epoll set over watched file descriptors plus an eventfd
// that posted tasks use to wake it.
class MessagePumpEpoll : public MessagePump {
 public:
  // Told when a watched descriptor is ready. Called on the loop's thread.
  class FdWatcher {
   public:
    virtual void OnFileCanReadWithoutBlocking(int fd) = 0;
    virtual void OnFileCanWriteWithoutBlocking(int fd) = 0;

   protected:
    virtual ~FdWatcher() = default;
  };

  enum Mode {
    WATCH_READ = 1 << 0,
    WATCH_WRITE = 1 << 1,
    WATCH_READ_WRITE = WATCH_READ | WATCH_WRITE,
  };

  // One watch of one descriptor. Stops watching when destroyed. Several
  // controllers may watch the same descriptor (say, one for reading and one
  // for writing).
  class FdWatchController {
   public:
    FdWatchController() = default;
    explicit FdWatchController(const Location& from_here)
        : created_from_(from_here) {}
    FdWatchController(const FdWatchController&) = delete;
    FdWatchController& operator=(const FdWatchController&) = delete;
    ~FdWatchController();

    // Stops watching; true when it was watching (or nothing to stop).
    bool StopWatchingFileDescriptor();
    bool is_watching() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const Location& created_from() const { return created_from_; }

   private:
    friend class MessagePumpEpoll;

    Location created_from_;
    int fd_ = -1;
    int mode_ = 0;
    bool persistent_ = false;
    FdWatcher* watcher_ = nullptr;
    WeakPtr<MessagePumpEpoll> pump_;
    // Set while a watcher of this controller is being called, so that the
    // pump learns when the callback destroyed the controller.
    bool* was_destroyed_ = nullptr;
  };

  MessagePumpEpoll();
  ~MessagePumpEpoll() override;

  // Watches |fd| for |mode| and calls |watcher| when it is ready, once or
  // (persistent) until stopped. A controller that already watches the same
  // descriptor adds the new mode. Must be called on the loop's thread.
  bool WatchFileDescriptor(int fd,
                           bool persistent,
                           int mode,
                           FdWatchController* controller,
                           FdWatcher* watcher);

  void Run(Delegate* delegate) override;
  void Quit() override;
  void ScheduleWork() override;
  void ScheduleDelayedWork(const TimeTicks& delayed_work_time) override;

 private:
  struct FdEntry {
    std::vector<FdWatchController*> controllers;
    uint32_t registered_events = 0;
  };

  bool StopWatching(FdWatchController* controller);
  bool UpdateEpoll(int fd, FdEntry* entry);
  // Waits up to |timeout_ms| (-1: no limit) and dispatches what is ready.
  // True when a watcher was called or a wake-up arrived.
  bool WaitAndDispatch(int timeout_ms);
  void Dispatch(int fd, uint32_t events);

  int epoll_fd_ = -1;
  int wakeup_fd_ = -1;
  bool keep_running_ = true;
  TimeTicks delayed_work_time_;
  std::map<int, FdEntry> entries_;
  WeakPtrFactory<MessagePumpEpoll> weak_factory_{this};
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_PUMP_EPOLL_H_
