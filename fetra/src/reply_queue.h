#ifndef FETRA_SRC_REPLY_QUEUE_H_
#define FETRA_SRC_REPLY_QUEUE_H_

#include <memory>
#include <mutex>
#include <vector>

#include "base/callback.h"
#include "base/memory/ref_counted.h"
#include "base/single_thread_task_runner.h"
#include "base/time/time.h"

namespace IPC {
class Message;
}

namespace fetra {

// The replies of the download tasks on their way to the main loop, which
// hands each to `send`. Replies may be added on any thread; they are sent in
// the order they were added, each one as it is.
//
// A reply about one file or about progress may wait up to kGatherDelay for
// more: a request of thousands of small files then wakes the main loop once
// per batch instead of once per file. Any other reply (a phase, the end of
// the request, an error) is sent at once, after every reply added before it.
class ReplyQueue : public std::enable_shared_from_this<ReplyQueue> {
 public:
  enum class Timing { kMayWait, kAtOnce };
  using SendCallback =
      base::RepeatingCallback<void(std::unique_ptr<IPC::Message>)>;

  static constexpr base::TimeDelta kGatherDelay =
      base::TimeDelta::FromMilliseconds(10);

  // `send` runs on `main_loop` only.
  static std::shared_ptr<ReplyQueue> Create(
      base::scoped_refptr<base::SingleThreadTaskRunner> main_loop,
      SendCallback send);

  ReplyQueue(const ReplyQueue&) = delete;
  ReplyQueue& operator=(const ReplyQueue&) = delete;
  ~ReplyQueue();

  void Add(std::unique_ptr<IPC::Message> message, Timing timing);

 private:
  ReplyQueue(base::scoped_refptr<base::SingleThreadTaskRunner> main_loop,
             SendCallback send);

  // Main loop: sends every reply added so far.
  void Flush();

  const base::scoped_refptr<base::SingleThreadTaskRunner> main_loop_;
  const SendCallback send_;

  std::mutex lock_;
  // Guarded by `lock_`.
  std::vector<std::unique_ptr<IPC::Message>> waiting_;
  bool flush_posted_ = false;   // A flush is on its way (at once or later).
  bool flush_at_once_ = false;  // The one on its way runs without delay.
};

}  // namespace fetra

#endif  // FETRA_SRC_REPLY_QUEUE_H_
