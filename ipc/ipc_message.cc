/*
 * Message is a base::Pickle whose fixed header holds 32-bit words: the payload size at offset 0
 * (read by MessageSize), then the routing id, type, flags and attachment count. The flags word
 * keeps the priority in its low 2 bits, and each message built with a routing id and type also
 * gets a per-process trace reference above them. MessageSize lets a reader framing a byte stream
 * learn a message's full length from its header alone, before the rest has arrived.
 */
#include "ipc/ipc_message.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace IPC {

namespace {

constexpr size_t kRoutingOffset = 4;
constexpr size_t kTypeOffset = 8;
constexpr size_t kFlagsOffset = 12;
constexpr size_t kAttachmentOffset = 16;
constexpr uint32_t kPriorityMask = 0x03;

// Counts every message this process creates; only its low 14 bits are
// used in the trace reference.
std::atomic<uint32_t> g_message_counter{0};

// Shifting by 8 leaves the low byte clear, so the priority bits ORed in by the constructor never
// overlap the reference. For example, pid 1000 with count 5 gives ((1000 << 14) | 5) << 8 =
// 4194305280. High pid bits that do not fit in 32 bits are dropped by the shifts.
uint32_t NextTraceReference() {
  const uint32_t count = g_message_counter.fetch_add(1);
  const uint32_t pid = static_cast<uint32_t>(getpid());
  return ((pid << 14) | (count & 0x3FFF)) << 8;
}

}  // namespace

// Only the priority is set here, so a default message carries no trace reference.
Message::Message() : base::Pickle(kHeaderSize) {
  set_header_word(kFlagsOffset, PRIORITY_NORMAL);
}

Message::Message(int32_t routing_id, uint32_t type, PriorityValue priority)
    : base::Pickle(kHeaderSize) {
  set_header_word(kRoutingOffset, static_cast<uint32_t>(routing_id));
  set_header_word(kTypeOffset, type);
  set_header_word(
      kFlagsOffset,
      (static_cast<uint32_t>(priority) & kPriorityMask) | NextTraceReference());
  set_header_word(kAttachmentOffset, 0);
}

// Wraps received bytes as they are, header included; no header field is rewritten.
Message::Message(const char* data, size_t data_len)
    : base::Pickle(data, data_len, kHeaderSize) {}

Message::Message(const Message& other) = default;
Message& Message::operator=(const Message& other) = default;
Message::~Message() = default;

int32_t Message::routing_id() const {
  return static_cast<int32_t>(header_word(kRoutingOffset));
}

void Message::set_routing_id(int32_t routing_id) {
  set_header_word(kRoutingOffset, static_cast<uint32_t>(routing_id));
}

uint32_t Message::type() const {
  return header_word(kTypeOffset);
}

uint32_t Message::flags() const {
  return header_word(kFlagsOffset);
}

Message::PriorityValue Message::priority() const {
  return static_cast<PriorityValue>(flags() & kPriorityMask);
}

uint32_t Message::attachment_count() const {
  return header_word(kAttachmentOffset);
}

// static
uint64_t Message::MessageSize(const char* range_start, const char* range_end) {
  // A return of 0 means the header is not complete yet, and the caller must wait for more bytes.
  if (range_end - range_start < static_cast<ptrdiff_t>(kHeaderSize))
    return 0;
  uint32_t payload_size;
  uint32_t attachments;
  memcpy(&payload_size, range_start, sizeof(payload_size));
  memcpy(&attachments, range_start + kAttachmentOffset, sizeof(attachments));
  // Computed in 64 bits, so a payload size of 0xFFFFFFFF or a huge attachment count cannot wrap.
  // For example, a payload of 4 with one attachment gives kHeaderSize + 4 + kAttachmentIdSize.
  return kHeaderSize + static_cast<uint64_t>(payload_size) +
         kAttachmentIdSize * static_cast<uint64_t>(attachments);
}

}  // namespace IPC
