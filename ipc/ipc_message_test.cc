/*
 * Checks the wire layout of IPC::Message: the header words at fixed offsets, the trace reference
 * in the flags, the size computed from a raw header, and a message rebuilt from copied bytes.
 */
#include "ipc/ipc_message.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace IPC {
namespace {

uint32_t Word(const Message& m, size_t offset) {
  uint32_t v;
  // Reads the 32-bit word at |offset| of the framed bytes, header included, in host byte order.
  memcpy(&v, static_cast<const char*>(m.data()) + offset, 4);
  return v;
}

TEST(MessageTest, HeaderLayout) {
  Message m(kNoRoutingId, 0xFFFF, Message::PRIORITY_NORMAL);
  m.WriteInt(1234);
  // 20 header bytes plus the 4-byte int payload.
  ASSERT_EQ(24u, m.size());
  EXPECT_EQ(4u, Word(m, 0));
  EXPECT_EQ(0xFFFFFFFEu, Word(m, 4));  // -2
  EXPECT_EQ(0xFFFFu, Word(m, 8));
  EXPECT_EQ(2u, Word(m, 12) & 0xFF);
  EXPECT_EQ(0u, Word(m, 16));
  EXPECT_EQ(kNoRoutingId, m.routing_id());
  EXPECT_EQ(Message::PRIORITY_NORMAL, m.priority());
}

TEST(MessageTest, TraceReference) {
  Message a(1, 0x30028, Message::PRIORITY_NORMAL);
  Message b(1, 0x30028, Message::PRIORITY_NORMAL);
  const uint32_t ref_a = a.flags() >> 8;
  const uint32_t ref_b = b.flags() >> 8;
  // ((pid << 14) | (counter & 0x3FFF)), truncated to 24 bits.
  const uint32_t pid_bits = (static_cast<uint32_t>(getpid()) << 14) & 0xFFFFFF;
  EXPECT_EQ(pid_bits, ref_a & ~0x3FFFu & 0xFFFFFF);
  // Assumes no other message is made between a and b, so their counter parts differ by one,
  // wrapping from 0x3FFF to 0.
  EXPECT_EQ(((ref_a & 0x3FFF) + 1) & 0x3FFF, ref_b & 0x3FFF);
}

TEST(MessageTest, MessageSize) {
  char header[20] = {};
  uint32_t payload = 8, attachments = 2;
  memcpy(header, &payload, 4);
  memcpy(header + 16, &attachments, 4);
  EXPECT_EQ(0u, Message::MessageSize(header, header + 19));
  EXPECT_EQ(20u + 8 + 32, Message::MessageSize(header, header + 20));
  // Absurd values do not wrap around.
  payload = 0xFFFFFFFF;
  attachments = 0xFFFFFFFF;
  memcpy(header, &payload, 4);
  memcpy(header + 16, &attachments, 4);
  // 17 * 0xFFFFFFFF + 20 is about 73 billion, so the sum has to be held in 64 bits.
  EXPECT_EQ(20u + 0xFFFFFFFFull + 16ull * 0xFFFFFFFFull,
            Message::MessageSize(header, header + 20));
}

TEST(MessageTest, ReceivedCopy) {
  Message m(5, 0x30028, Message::PRIORITY_NORMAL);
  m.WriteString16(u"ok");
  Message r(static_cast<const char*>(m.data()), m.size());
  EXPECT_EQ(5, r.routing_id());
  EXPECT_EQ(0x30028u, r.type());
  EXPECT_EQ(m.payload_size(), r.payload_size());
  base::PickleIterator it(r);
  std::u16string s;
  ASSERT_TRUE(it.ReadString16(&s));
  EXPECT_EQ(u"ok", s);
  // A truncated header gives an empty, invalid message.
  Message t(static_cast<const char*>(m.data()), 10);
  EXPECT_FALSE(t.valid());
  EXPECT_EQ(0u, t.payload_size());
}

}  // namespace
}  // namespace IPC
