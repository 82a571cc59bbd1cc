#ifndef FETRA_SRC_LIST_FETCH_STOP_H_
#define FETRA_SRC_LIST_FETCH_STOP_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "ipc/ipc_message_filter.h"

namespace fetra {

// Lets the launcher's stop message end the list fetches of the task that is
// composing its request. The composition runs on the main thread, which
// sees the stop message only afterwards; the IO thread sees it at once and
// raises the flag that every list fetch watches.
class ListFetchStop {
 public:
  // Main thread: the task under `routing_id` composes while this lives.
  // A stop for that id that came before, or comes meanwhile, stops its
  // fetches.
  class Composing {
   public:
    explicit Composing(int32_t routing_id);
    Composing(const Composing&) = delete;
    Composing& operator=(const Composing&) = delete;
    ~Composing();
  };

  // Any thread: the launcher asked the task under `routing_id` to stop.
  static void OnStopDownload(int32_t routing_id);

  // Whether the composing task was asked to stop; list fetches end within
  // about a second of this turning true, and do not start while it is.
  static const std::atomic<bool>& Stopped();

  // The IO-thread filter that hands the stop messages to OnStopDownload
  // (and still lets them reach their task).
  static std::shared_ptr<IPC::MessageFilter> CreateFilter();
};

}  // namespace fetra

#endif  // FETRA_SRC_LIST_FETCH_STOP_H_
