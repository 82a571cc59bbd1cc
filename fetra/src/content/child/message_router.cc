/*
 * Splits incoming IPC messages by routing id: the control id goes to a virtual hook, and every
 * other id is looked up in a map of unowned listeners. Send never transmits; it only disposes of
 * the message it was handed.
 */
#include "fetra/src/content/child/message_router.h"

#include "ipc/ipc_message.h"

namespace content {

MessageRouter::MessageRouter() = default;
MessageRouter::~MessageRouter() = default;

bool MessageRouter::OnMessageReceived(const IPC::Message& msg) {
  if (msg.routing_id() == IPC::kControlRoutingId)
    return OnControlMessageReceived(msg);
  return RouteMessage(msg);
}

bool MessageRouter::OnControlMessageReceived(const IPC::Message& msg) {
  // With this base hook, control messages report as unhandled unless a subclass overrides it.
  return false;
}

bool MessageRouter::RouteMessage(const IPC::Message& msg) {
  // Only the routing id selects the listener; the message type plays no part here.
  auto it = routes_.find(msg.routing_id());
  if (it == routes_.end())
    return false;
  return it->second->OnMessageReceived(msg);
}

bool MessageRouter::Send(IPC::Message* msg) {
  // Send takes ownership, so the caller must not use msg after the call.
  delete msg;
  return false;
}

bool MessageRouter::AddRoute(int32_t routing_id, IPC::Listener* listener) {
  return routes_.emplace(routing_id, listener).second;
}

void MessageRouter::RemoveRoute(int32_t routing_id) {
  // Erasing by key does nothing for an id that has no entry.
  routes_.erase(routing_id);
}

}  // namespace content
