/*
 * Runs ChannelProxy end to end, with the listeners on this test thread's message loop and the pipe
 * IO on a separate IO thread. The tests cover three things: messages queued before the connection
 * keep their order; bad-message and error notifications reach the listener thread, and a listener
 * may destroy its own proxy inside one; and filters see messages on the IO thread before the
 * listener does. Numbered writes a single int into the payload of a fixed-type message, and
 * NumberOf reads it back, so order can be checked on the receiving side.
 */
#include "ipc/ipc_channel_proxy.h"

#include <memory>
#include <string>
#include <vector>

#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "gtest/gtest.h"
#include "ipc/ipc_message_filter.h"
#include "ipc/ipc_test_util.h"

namespace IPC {
namespace {

using test::RecordingListener;
using test::RunUntil;

class ChannelProxyTest : public testing::Test {
 protected:
  void SetUp() override {
    // The proxy does all pipe IO on this thread, so it needs an IO-type message loop.
    ASSERT_TRUE(io_thread_.StartWithOptions(
        base::Thread::Options(base::MessageLoop::TYPE_IO, 0)));
  }

  static Message* Numbered(int32_t routing_id, int n) {
    auto* m = new Message(routing_id, 0x30028, Message::PRIORITY_NORMAL);
    m->WriteInt(n);
    return m;
  }
  static int NumberOf(const Message& m) {
    base::PickleIterator it(m);
    int n = -1;
    it.ReadInt(&n);
    return n;
  }

  // Create is called from this thread, so every listener call is posted to this loop and runs only
  // while the test runs it.
  base::MessageLoop loop_;
  base::Thread io_thread_{"IOThread"};
  // Server and client proxies created with this id meet on the same pipe.
  const std::string id_ = Channel::GenerateVerifiedChannelID();
};

// Both sides send three messages before the connection exists (the client before its own hello has
// gone out). Each side must still receive them as 0, 1, 2 and see exactly one connect.
TEST_F(ChannelProxyTest, MessagesBeforeConnectionKeepTheirOrder) {
  RecordingListener server_listener, client_listener;
  auto server = ChannelProxy::Create(
      id_, Channel::MODE_SERVER, &server_listener, io_thread_.task_runner());
  for (int i = 0; i < 3; ++i)
    server->Send(Numbered(1, i));
  auto client = ChannelProxy::Create(
      id_, Channel::MODE_CLIENT, &client_listener, io_thread_.task_runner());
  for (int i = 0; i < 3; ++i)
    client->Send(Numbered(2, i));

  ASSERT_TRUE(RunUntil(&client_listener,
                       [&] { return client_listener.messages.size() == 3; }));
  ASSERT_TRUE(RunUntil(&server_listener,
                       [&] { return server_listener.messages.size() == 3; }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i, NumberOf(client_listener.messages[i]));
    EXPECT_EQ(i, NumberOf(server_listener.messages[i]));
  }
  EXPECT_EQ(1u, client_listener.connected_pids.size());
  EXPECT_EQ(1u, server_listener.connected_pids.size());
}

TEST_F(ChannelProxyTest, BadMessageAndErrorReachTheListenerThread) {
  RecordingListener server_listener, client_listener;
  // With mark_bad set, the test expects the server listener's bad_types to record the message
  // type. That shows OnBadMessageReceived was posted back to this thread.
  server_listener.mark_bad = true;
  auto server = ChannelProxy::Create(
      id_, Channel::MODE_SERVER, &server_listener, io_thread_.task_runner());
  auto client = ChannelProxy::Create(
      id_, Channel::MODE_CLIENT, &client_listener, io_thread_.task_runner());
  client->Send(Numbered(5, 1));
  ASSERT_TRUE(RunUntil(&server_listener,
                       [&] { return server_listener.bad_types.size() == 1; }));
  EXPECT_EQ(0x30028u, server_listener.bad_types[0]);

  // The listener drops its proxy from inside the error notification.
  client_listener.on_event = nullptr;
  bool done = false;
  base::RunLoop loop;
  // Resets the very unique_ptr that owns its proxy from inside OnChannelError, the case the header
  // allows. Setting proxy and quit after Create is fine: the error is only posted, and it does not
  // run until loop.Run.
  struct ClosingListener : RecordingListener {
    std::unique_ptr<ChannelProxy>* proxy;
    std::function<void()> quit;
    void OnChannelError() override {
      proxy->reset();
      quit();
    }
  } closing;
  // No server is ever created on this id, so opening the client pipe fails, and the header reports
  // that as a channel error.
  auto second_id = Channel::GenerateVerifiedChannelID();
  std::unique_ptr<ChannelProxy> doomed = ChannelProxy::Create(
      second_id, Channel::MODE_CLIENT, &closing, io_thread_.task_runner());
  closing.proxy = &doomed;
  closing.quit = [&] {
    done = true;
    loop.Quit();
  };
  // Bounds the wait. If the error never arrives, the loop quits after 5 s with done still false.
  loop_.task_runner()->PostDelayedTask(FROM_HERE, loop.QuitClosure(),
                                       base::TimeDelta::FromSeconds(5));
  loop.Run();  // no server: the pipe cannot be opened
  EXPECT_TRUE(done);
  // An empty pointer shows the reset inside the callback took effect and did not crash the proxy.
  EXPECT_FALSE(doomed);

  // Closing the server is an error at the client; no more after Close.
  server.reset();
  ASSERT_TRUE(
      RunUntil(&client_listener, [&] { return client_listener.errors == 1; }));
  // After Close, Send refuses the message and returns false.
  client->Close();
  EXPECT_FALSE(client->Send(Numbered(5, 2)));
}

// A filter sees each message on the IO thread, while the listener's thread
// is busy; what it handles goes no further, the rest reaches the listener.
TEST_F(ChannelProxyTest, FiltersSeeMessagesOnTheIoThread) {
  // Runs on the IO thread. It claims only message 1, so message 0 must go on to the listener.
  struct Filter : MessageFilter {
    bool OnMessageReceived(const Message& message) override {
      // Accumulated with AND, so a single call off the IO thread leaves the flag false.
      on_io_thread = on_io_thread &&
                     io_thread->task_runner()->RunsTasksInCurrentSequence();
      seen.push_back(NumberOf(message));
      if (seen.size() == 2)
        second_seen.Signal();
      return NumberOf(message) == 1;  // handles message 1
    }
    base::Thread* io_thread = nullptr;
    bool on_io_thread = true;
    std::vector<int> seen;  // IO thread
    // The test thread blocks on this event instead of running its loop. Both messages therefore
    // pass the filter while the listener thread is busy.
    base::WaitableEvent second_seen;
  };
  auto filter = std::make_shared<Filter>();
  filter->io_thread = &io_thread_;
  RecordingListener server_listener, client_listener;
  auto server = ChannelProxy::Create(
      id_, Channel::MODE_SERVER, &server_listener, io_thread_.task_runner());
  // Added before the client exists, so both client messages pass through the filter.
  server->AddFilter(filter);
  auto client = ChannelProxy::Create(
      id_, Channel::MODE_CLIENT, &client_listener, io_thread_.task_runner());
  client->Send(Numbered(3, 0));
  client->Send(Numbered(3, 1));
  // This thread runs no task until the filter has seen both.
  EXPECT_TRUE(filter->second_seen.TimedWait(base::TimeDelta::FromSeconds(20)));
  ASSERT_TRUE(RunUntil(&server_listener,
                       [&] { return server_listener.messages.size() == 1; }));
  // Only the unclaimed message 0 reaches the listener.
  EXPECT_EQ(0, NumberOf(server_listener.messages[0]));
  // The filter wrote its fields before it signalled, and sees no more.
  EXPECT_EQ((std::vector<int>{0, 1}), filter->seen);
  EXPECT_TRUE(filter->on_io_thread);
  EXPECT_EQ(1u, server_listener.messages.size());
}

}  // namespace
}  // namespace IPC
