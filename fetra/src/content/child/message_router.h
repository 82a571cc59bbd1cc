// content::MessageRouter: a table of listeners by routing id. A message on
// kControlRoutingId goes to OnControlMessageReceived, every other one to
// the listener registered under its routing id (dropped when there is
// none). Used on the worker's main thread only; listeners are not owned.
//
//   router->AddRoute(routing_id, task);   // false: id already taken
//   ...
//   router->RemoveRoute(routing_id);      // before |task| goes away

#ifndef FETRA_SRC_CONTENT_CHILD_MESSAGE_ROUTER_H_
#define FETRA_SRC_CONTENT_CHILD_MESSAGE_ROUTER_H_

#include <cstdint>
#include <map>

#include "ipc/ipc_listener.h"
#include "ipc/ipc_sender.h"

namespace content {

class MessageRouter : public IPC::Listener, public IPC::Sender {
 public:
  MessageRouter();
  MessageRouter(const MessageRouter&) = delete;
  MessageRouter& operator=(const MessageRouter&) = delete;
  ~MessageRouter() override;

  // IPC::Listener: control messages to OnControlMessageReceived, the rest
  // to RouteMessage.
  bool OnMessageReceived(const IPC::Message& msg) override;

  // Returns false; subclasses handle their control messages here.
  virtual bool OnControlMessageReceived(const IPC::Message& msg);

  // The result of the registered listener's OnMessageReceived, or false
  // when no listener has the message's routing id.
  virtual bool RouteMessage(const IPC::Message& msg);

  // IPC::Sender: destroys |msg| and returns false here.
  bool Send(IPC::Message* msg) override;

  // Registers |listener| under |routing_id|. Returns false and changes
  // nothing when the id already has a listener.
  bool AddRoute(int32_t routing_id, IPC::Listener* listener);
  // Removes the entry of |routing_id| if there is one.
  void RemoveRoute(int32_t routing_id);

 private:
  std::map<int32_t, IPC::Listener*> routes_;  // listeners not owned
};

}  // namespace content

#endif  // FETRA_SRC_CONTENT_CHILD_MESSAGE_ROUTER_H_
