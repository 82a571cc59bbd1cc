// IPC::Message: one message of the worker channel, a base::Pickle behind a
// 20-byte header:
//   offset 0  uint32 payload_size
//          4  int32  routing_id  (kControlRoutingId, a listener id, or
//                                 kNoRoutingId for the hello)
//          8  uint32 type        (class << 16 | number)
//         12  uint32 flags       (bits 0-1 priority, always 2; bits 8-31 a
//                                 trace reference that carries no meaning)
//         16  uint32 attachment_count (always 0 when written)
//
//   auto* m = new IPC::Message(routing_id, 0x00030028,
//                              IPC::Message::PRIORITY_NORMAL);
//   m->WriteInt(code);
//   sender->Send(m);   // the sender owns |m| from here on
//
// Typed messages of the worker catalogue live in
// fetra/src/content/common/worker_messages.h. A listener that cannot read a
// payload calls message.set_dispatch_error(); the channel proxy then calls
// the listener's OnBadMessageReceived.

#ifndef IPC_IPC_MESSAGE_H_
#define IPC_IPC_MESSAGE_H_

#include <cstddef>
#include <cstdint>

#include "base/pickle.h"

namespace IPC {

// Routing id of control messages (start messages, child-process messages).
inline constexpr int32_t kControlRoutingId = 0x7FFFFFFF;
// Routing id of the hello; also a start record's routing id before it is
// filled in.
inline constexpr int32_t kNoRoutingId = -2;

class Message : public base::Pickle {
 public:
  enum PriorityValue {
    PRIORITY_LOW = 1,
    PRIORITY_NORMAL = 2,
    PRIORITY_HIGH = 3,
  };

  static constexpr size_t kHeaderSize = 20;
  static constexpr size_t kAttachmentIdSize = 16;

  // An empty message: routing id 0, type 0, priority normal.
  Message();
  // A new outgoing message. Stamps the trace reference from the process-wide
  // message counter.
  Message(int32_t routing_id, uint32_t type, PriorityValue priority);
  // A received message over a copy of exactly one framed message's bytes
  // (as measured by FindNext).
  Message(const char* data, size_t data_len);
  Message(const Message& other);
  Message& operator=(const Message& other);
  ~Message() override;

  int32_t routing_id() const;
  void set_routing_id(int32_t routing_id);
  uint32_t type() const;
  uint32_t flags() const;
  PriorityValue priority() const;
  uint32_t attachment_count() const;

  // Set by a listener that failed to read the payload.
  bool dispatch_error() const { return dispatch_error_; }
  void set_dispatch_error() const { dispatch_error_ = true; }

  // Length in bytes of the framed message that starts at |range_start|:
  // 20 + payload_size + 16 * attachment_count. Returns 0 while fewer than
  // 20 bytes are available. The result does not say whether the whole
  // message is there; compare it with the bytes at hand.
  static uint64_t MessageSize(const char* range_start, const char* range_end);

 private:
  mutable bool dispatch_error_ = false;
};

}  // namespace IPC

#endif  // IPC_IPC_MESSAGE_H_
