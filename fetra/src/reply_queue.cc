#include "fetra/src/reply_queue.h"

#include <utility>

#include "base/bind.h"
#include "base/location.h"
#include "ipc/ipc_message.h"

namespace fetra {

// static
std::shared_ptr<ReplyQueue> ReplyQueue::Create(
    base::scoped_refptr<base::SingleThreadTaskRunner> main_loop,
    SendCallback send) {
  return std::shared_ptr<ReplyQueue>(
      new ReplyQueue(std::move(main_loop), std::move(send)));
}

ReplyQueue::ReplyQueue(
    base::scoped_refptr<base::SingleThreadTaskRunner> main_loop,
    SendCallback send)
    : main_loop_(std::move(main_loop)), send_(std::move(send)) {}

ReplyQueue::~ReplyQueue() = default;

void ReplyQueue::Add(std::unique_ptr<IPC::Message> message, Timing timing) {
  std::lock_guard<std::mutex> hold(lock_);
  waiting_.push_back(std::move(message));
  const bool at_once = timing == Timing::kAtOnce;
  if (flush_posted_ && (flush_at_once_ || !at_once))
    return;
  // A flush that runs sooner than the one on its way (if any) takes the
  // replies; the later one then finds nothing or the replies added since.
  flush_posted_ = true;
  flush_at_once_ = at_once;
  // The closure keeps the queue; a loop that is gone drops it, and the
  // replies with the queue.
  main_loop_->PostDelayedTask(
      FROM_HERE, base::BindOnce(&ReplyQueue::Flush, shared_from_this()),
      at_once ? base::TimeDelta() : kGatherDelay);
}

void ReplyQueue::Flush() {
  std::vector<std::unique_ptr<IPC::Message>> batch;
  {
    std::lock_guard<std::mutex> hold(lock_);
    batch.swap(waiting_);
    flush_posted_ = false;
    flush_at_once_ = false;
  }
  for (std::unique_ptr<IPC::Message>& message : batch)
    send_.Run(std::move(message));
}

}  // namespace fetra
