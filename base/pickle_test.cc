/*
 * Tests the pickle encoding byte by byte. FieldEncodings writes one field into a fresh pickle and
 * compares its payload, as lowercase hex, with the expected bytes. FromPayloadHex builds a
 * received pickle from such hex, so the read tests can feed hand-made payloads. The other tests
 * cover a full write-then-read round trip, malformed input that must fail and leave the iterator
 * at the end, the list count limit, trailing bytes and invalid headers.
 */
#include "base/pickle.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

std::string PayloadHex(const Pickle& p) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Only payload_size bytes are printed, so the header and any bytes past the announced payload
  // never show up in the hex.
  for (size_t i = 0; i < p.payload_size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p.payload()[i]);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// A pickle whose payload is exactly |bytes| (hex), as if received.
Pickle FromPayloadHex(const std::string& hex) {
  std::string raw(4, '\0');
  // Each pair of hex digits becomes one byte; the i + 1 < size test drops an odd trailing digit.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  // The header word announces exactly the decoded bytes, so the pickle is valid and its payload is
  // the hex and nothing more.
  uint32_t size = static_cast<uint32_t>(raw.size() - 4);
  memcpy(raw.data(), &size, 4);
  return Pickle(raw.data(), raw.size(), 4);
}

TEST(PickleTest, FieldEncodings) {
  struct Case {
    const char* name;
    void (*write)(Pickle*);
    const char* hex;
  } cases[] = {
      {"int32", [](Pickle* p) { p->WriteInt(-2); }, "feffffff"},
      {"bool true", [](Pickle* p) { p->WriteBool(true); }, "01000000"},
      {"bool false", [](Pickle* p) { p->WriteBool(false); }, "00000000"},
      {"float", [](Pickle* p) { p->WriteFloat(0.5f); }, "0000003f"},
      // int64 after an int32 starts at offset 4, not 8.
      {"int64 at 4",
       [](Pickle* p) {
         p->WriteInt(7);
         p->WriteInt64(0x0102030405060708);
       },
       "070000000807060504030201"},
      // 5-byte text: count, 5 bytes, 3 zero bytes = 12 bytes.
      {"text 5", [](Pickle* p) { p->WriteString("abcde"); },
       "050000006162636465000000"},
      {"text 4", [](Pickle* p) { p->WriteString("abcd"); }, "0400000061626364"},
      {"text empty", [](Pickle* p) { p->WriteString(""); }, "00000000"},
      // 3 UTF-16 units: count, 6 bytes, 2 zero bytes = 12 bytes.
      {"wide 3", [](Pickle* p) { p->WriteString16(u"a\u9519z"); },
       "03000000610019957a000000"},
      {"wide empty", [](Pickle* p) { p->WriteString16(u""); }, "00000000"},
      {"list empty", [](Pickle* p) { p->WriteStringList({}); }, "00000000"},
      {"list 2",
       [](Pickle* p) {
         p->WriteStringList({"1.0", "x"});
       },
       "0200000003000000312e300001000000"
       "78000000"},
  };
  for (const Case& c : cases) {
    Pickle p;
    c.write(&p);
    EXPECT_EQ(c.hex, PayloadHex(p)) << c.name;
    // However long the field, writing it leaves the payload size at a multiple of 4.
    EXPECT_EQ(0u, p.payload_size() % 4) << c.name;
  }
}

TEST(PickleTest, RoundTrip) {
  Pickle p;
  p.WriteInt(-1);
  p.WriteBool(true);
  p.WriteFloat(1.0001f);
  p.WriteInt64(-5000000000LL);
  p.WriteString(std::string("a\0b", 3));
  p.WriteString16(u"\u4e2d\u6587");
  p.WriteStringList({"1.0.1", "", "1.0.3"});

  // Copying data() and size() with a header size of 4 gives what a receiver sees, so the reads go
  // through the received-pickle constructor and its header check.
  Pickle received(static_cast<const char*>(p.data()), p.size(), 4);
  PickleIterator it(received);
  int i;
  bool b;
  float f;
  int64_t l;
  std::string s;
  std::u16string w;
  std::vector<std::string> list;
  ASSERT_TRUE(it.ReadInt(&i));
  ASSERT_TRUE(it.ReadBool(&b));
  ASSERT_TRUE(it.ReadFloat(&f));
  ASSERT_TRUE(it.ReadInt64(&l));
  ASSERT_TRUE(it.ReadString(&s));
  ASSERT_TRUE(it.ReadString16(&w));
  ASSERT_TRUE(it.ReadStringList(&list));
  EXPECT_EQ(-1, i);
  EXPECT_TRUE(b);
  EXPECT_EQ(1.0001f, f);
  EXPECT_EQ(-5000000000LL, l);
  // The embedded zero byte survives because text lengths are carried explicitly rather than found
  // by a terminator.
  EXPECT_EQ(std::string("a\0b", 3), s);
  EXPECT_EQ(u"\u4e2d\u6587", w);
  EXPECT_EQ((std::vector<std::string>{"1.0.1", "", "1.0.3"}), list);
  EXPECT_TRUE(it.ReachedEnd());
  // Once every field is consumed, a further read fails instead of reading past the payload.
  EXPECT_FALSE(it.ReadInt(&i));
}

TEST(PickleTest, BoolReadsFirstByteOnly) {
  bool b = false;
  Pickle p2 = FromPayloadHex("02000000");
  PickleIterator it2(p2);
  ASSERT_TRUE(it2.ReadBool(&b));
  EXPECT_TRUE(b);
  Pickle p0 = FromPayloadHex("00000000");
  PickleIterator it0(p0);
  ASSERT_TRUE(it0.ReadBool(&b));
  EXPECT_FALSE(b);
  // A non-zero byte after the first does not make the value true, because only the first byte is
  // inspected.
  Pickle p3 = FromPayloadHex("00010000");
  PickleIterator it3(p3);
  ASSERT_TRUE(it3.ReadBool(&b));
  EXPECT_FALSE(b);
}

TEST(PickleTest, BadInputFailsWithoutReadingPastThePayload) {
  struct Case {
    const char* name;
    const char* hex;
    bool (*read)(PickleIterator*);
  } cases[] = {
      {"int from 3 bytes", "010203",
       [](PickleIterator* it) {
         int v;
         return it->ReadInt(&v);
       }},
      {"int64 from 4 bytes", "01000000",
       [](PickleIterator* it) {
         int64_t v;
         return it->ReadInt64(&v);
       }},
      {"negative text length", "ffffffff61626364",
       [](PickleIterator* it) {
         std::string v;
         return it->ReadString(&v);
       }},
      {"text longer than payload", "0900000061626364",
       [](PickleIterator* it) {
         std::string v;
         return it->ReadString(&v);
       }},
      {"huge text length", "ffffff7f61626364",
       [](PickleIterator* it) {
         std::string v;
         return it->ReadString(&v);
       }},
      {"wide longer than payload", "0300000061006200",
       [](PickleIterator* it) {
         std::u16string v;
         return it->ReadString16(&v);
       }},
      {"wide count overflowing bytes", "ffffff7f61006200",
       [](PickleIterator* it) {
         std::u16string v;
         return it->ReadString16(&v);
       }},
      {"negative list count", "ffffffff",
       [](PickleIterator* it) {
         std::vector<std::string> v;
         return it->ReadStringList(&v);
       }},
      {"list count above the limit", "55555505",  // 89478485
       [](PickleIterator* it) {
         std::vector<std::string> v;
         return it->ReadStringList(&v);
       }},
      {"list shorter than its count",
       "0200000001000000"
       "61000000",
       [](PickleIterator* it) {
         std::vector<std::string> v;
         return it->ReadStringList(&v);
       }},
  };
  for (const Case& c : cases) {
    Pickle p = FromPayloadHex(c.hex);
    PickleIterator it(p);
    // Each case must both fail and move the iterator to its end, so a caller that keeps reading
    // gets further failures rather than data.
    EXPECT_FALSE(c.read(&it)) << c.name;
    EXPECT_TRUE(it.ReachedEnd()) << c.name;
  }
}

TEST(PickleTest, ListCountLimit) {
  // The largest accepted count still fails on a short payload, but only
  // because the texts are missing; the count itself passes the check.
  Pickle p = FromPayloadHex("54555505");  // 89478484
  PickleIterator it(p);
  int count = 0;
  // With element size 24, INT_MAX / 24 is 89478485, and the check refuses counts at or above that,
  // so 89478484 is the largest count that passes.
  EXPECT_TRUE(it.ReadListCount(&count, 24));
  EXPECT_EQ(PickleIterator::kMaxStringListCount, count);
  Pickle q = FromPayloadHex("55555505");
  PickleIterator it2(q);
  EXPECT_FALSE(it2.ReadListCount(&count, 24));
}

TEST(PickleTest, TrailingBytesAreIgnored) {
  // The announced payload is 8 bytes. Reading one int uses the first 4, and nothing checks that
  // the rest was consumed.
  Pickle p = FromPayloadHex("0700000099999999");
  PickleIterator it(p);
  int v;
  ASSERT_TRUE(it.ReadInt(&v));
  EXPECT_EQ(7, v);
}

TEST(PickleTest, InvalidReceivedHeader) {
  // The header announces 8 payload bytes but only 4 follow.
  const char raw[] = {8, 0, 0, 0, 1, 0, 0, 0};
  // valid() is false because 8 exceeds data_len minus the header, which is 4. The iterator then
  // gets an empty payload, so even the 4 bytes present cannot be read.
  Pickle p(raw, sizeof(raw), 4);
  EXPECT_FALSE(p.valid());
  PickleIterator it(p);
  int v;
  EXPECT_FALSE(it.ReadInt(&v));
  // Shorter than the header.
  Pickle q(raw, 2, 4);
  EXPECT_FALSE(q.valid());
  EXPECT_EQ(0u, q.payload_size());
}

}  // namespace
}  // namespace base
