#include "fetra/src/reply_queue.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/bind.h"
#include "base/message_loop/message_loop.h"
#include "base/pickle.h"
#include "base/thread_task_runner_handle.h"
#include "base/time/time.h"
#include "ipc/ipc_message.h"
#include "tests/support/run_loop_until.h"

namespace fetra {
namespace {

constexpr uint32_t kType = 0x3002C;

// A reply of sender `sender` carrying its sequence number.
std::unique_ptr<IPC::Message> Numbered(int sender, int number) {
  auto message = std::make_unique<IPC::Message>(sender, kType,
                                                IPC::Message::PRIORITY_NORMAL);
  message->WriteInt(number);
  return message;
}

// Senders on threads of their own, as the engine's reports come, mixing
// replies that may wait with ones that go at once: every reply reaches the
// main loop once, in the order each sender added them.
TEST(ReplyQueueTest, EveryReplyArrivesOnceAndInOrder) {
  base::MessageLoop loop(base::MessageLoop::TYPE_DEFAULT);
  constexpr int kSenders = 4;
  constexpr int kEach = 3000;
  std::vector<std::vector<int>> received(kSenders);
  int total = 0;
  bool off_loop = false;
  auto runner = base::ThreadTaskRunnerHandle::Get();
  std::shared_ptr<ReplyQueue> queue = ReplyQueue::Create(
      runner, base::BindRepeating([&](std::unique_ptr<IPC::Message> m) {
        off_loop |= !runner->RunsTasksInCurrentSequence();
        base::PickleIterator it(*m);
        int number = -1;
        ASSERT_TRUE(it.ReadInt(&number));
        ASSERT_GE(m->routing_id(), 0);
        ASSERT_LT(m->routing_id(), kSenders);
        received[m->routing_id()].push_back(number);
        ++total;
      }));

  std::vector<std::thread> senders;
  senders.reserve(kSenders);
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([queue, s] {
      for (int i = 0; i < kEach; ++i) {
        queue->Add(Numbered(s, i), i % 97 == 0 ? ReplyQueue::Timing::kAtOnce
                                               : ReplyQueue::Timing::kMayWait);
      }
    });
  }
  // The last replies may wait: they still arrive without another reply
  // behind them.
  EXPECT_TRUE(
      suite_test::RunLoopUntil([&] { return total >= kSenders * kEach; },
                               base::TimeDelta::FromSeconds(60)));
  for (std::thread& t : senders)
    t.join();
  suite_test::RunLoopUntil([] { return true; }, base::TimeDelta());

  EXPECT_FALSE(off_loop);
  EXPECT_EQ(kSenders * kEach, total);
  for (int s = 0; s < kSenders; ++s) {
    ASSERT_EQ(static_cast<size_t>(kEach), received[s].size()) << s;
    for (int i = 0; i < kEach; ++i)
      ASSERT_EQ(i, received[s][i]) << "sender " << s;
  }
}

// A reply that goes at once does not overtake the ones added before it.
TEST(ReplyQueueTest, AtOnceKeepsItsPlaceBehindWaitingReplies) {
  base::MessageLoop loop(base::MessageLoop::TYPE_DEFAULT);
  std::vector<int> order;
  std::shared_ptr<ReplyQueue> queue = ReplyQueue::Create(
      base::ThreadTaskRunnerHandle::Get(),
      base::BindRepeating([&](std::unique_ptr<IPC::Message> m) {
        base::PickleIterator it(*m);
        int number = -1;
        it.ReadInt(&number);
        order.push_back(number);
      }));
  queue->Add(Numbered(0, 1), ReplyQueue::Timing::kMayWait);
  queue->Add(Numbered(0, 2), ReplyQueue::Timing::kMayWait);
  queue->Add(Numbered(0, 3), ReplyQueue::Timing::kAtOnce);
  queue->Add(Numbered(0, 4), ReplyQueue::Timing::kMayWait);
  ASSERT_TRUE(suite_test::RunLoopUntil([&] { return order.size() == 4; },
                                       base::TimeDelta::FromSeconds(20)));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), order);
}

}  // namespace
}  // namespace fetra
