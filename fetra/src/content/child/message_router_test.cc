/*
 * Exercises MessageRouter through a listener that counts deliveries and a subclass that counts
 * control messages. It covers a duplicate AddRoute, delivery by id, control messages kept apart
 * from routes, dropping of unknown and removed ids, and the base Send.
 */
#include "fetra/src/content/child/message_router.h"

#include "gtest/gtest.h"
#include "ipc/ipc_message.h"

namespace content {
namespace {

// Returning true makes the router's result show that this listener was reached.
class CountingListener : public IPC::Listener {
 public:
  bool OnMessageReceived(const IPC::Message& msg) override {
    ++count;
    return true;
  }
  int count = 0;
};

// Overriding the hook is the only way control messages count as handled.
class ControlRouter : public MessageRouter {
 public:
  bool OnControlMessageReceived(const IPC::Message& msg) override {
    ++control;
    return true;
  }
  int control = 0;
};

TEST(MessageRouterTest, RoutesByIdAndControlSeparately) {
  ControlRouter router;
  CountingListener first, second;
  EXPECT_TRUE(router.AddRoute(1, &first));
  // A taken id keeps its first listener.
  EXPECT_FALSE(router.AddRoute(1, &second));
  EXPECT_TRUE(router.AddRoute(2, &second));

  EXPECT_TRUE(router.OnMessageReceived(
      IPC::Message(1, 0x30022, IPC::Message::PRIORITY_NORMAL)));
  EXPECT_EQ(1, first.count);
  EXPECT_EQ(0, second.count);
  // The control id is never looked up in the routes map, even though neither listener sees this
  // message.
  EXPECT_TRUE(router.OnMessageReceived(IPC::Message(
      IPC::kControlRoutingId, 0x30020, IPC::Message::PRIORITY_NORMAL)));
  EXPECT_EQ(1, router.control);

  // Unknown or removed ids are dropped.
  EXPECT_FALSE(router.OnMessageReceived(
      IPC::Message(9, 0x30022, IPC::Message::PRIORITY_NORMAL)));
  // After removal, id 1 must fall through to false while id 2 still reaches its listener.
  router.RemoveRoute(1);
  router.RemoveRoute(77);  // never registered: nothing changes
  EXPECT_FALSE(router.OnMessageReceived(
      IPC::Message(1, 0x30022, IPC::Message::PRIORITY_NORMAL)));
  EXPECT_EQ(1, first.count);
  EXPECT_TRUE(router.OnMessageReceived(
      IPC::Message(2, 0x30022, IPC::Message::PRIORITY_NORMAL)));
  EXPECT_EQ(1, second.count);

  // The plain router sends nothing.
  EXPECT_FALSE(
      router.Send(new IPC::Message(2, 1, IPC::Message::PRIORITY_NORMAL)));
}

}  // namespace
}  // namespace content
