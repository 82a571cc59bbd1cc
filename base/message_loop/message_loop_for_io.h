#ifndef BASE_MESSAGE_LOOP_MESSAGE_LOOP_FOR_IO_H_
#define BASE_MESSAGE_LOOP_MESSAGE_LOOP_FOR_IO_H_

#include "base/message_loop/message_loop.h"
#include "base/message_loop/message_pump_epoll.h"

namespace base {

// The IO loop: epoll over file descriptors. Watchers and their controllers
// are MessagePumpEpoll's.
class MessageLoopForIO : public MessageLoop {
 public:
  MessageLoopForIO() : MessageLoop(TYPE_IO) {}
  // The current thread's loop when it is an IO loop, else null.
  static MessageLoopForIO* current();
  static bool IsCurrent();

  // See MessagePumpEpoll::WatchFileDescriptor. Loop thread only.
  bool WatchFileDescriptor(int fd,
                           bool persistent,
                           int mode,
                           MessagePumpEpoll::FdWatchController* controller,
                           MessagePumpEpoll::FdWatcher* watcher);
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_LOOP_FOR_IO_H_
