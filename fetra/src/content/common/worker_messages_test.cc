/*
 * Builds each worker message, checks its 20-byte header and exact payload bytes, then reads it
 * back from a copy rebuilt from the raw bytes. Further tests cover trailing bytes, truncated
 * payloads and DispatchWorkerMessage, which reads, calls the handler or marks the message bad.
 */
#include "fetra/src/content/common/worker_messages.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

// Two lowercase digits per byte, high nibble first, so the output is twice `size` long.
std::string Hex(const char* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The header is left out; ExpectHeader checks it on its own.
std::string PayloadHex(const IPC::Message& m) {
  return Hex(m.payload(), m.payload_size());
}

// The bytes as they would arrive on the pipe.
IPC::Message OverTheWire(const IPC::Message& m) {
  // Rebuilding from the serialized header and payload makes Read go through the parsing path
  // rather than the writer's object.
  return IPC::Message(static_cast<const char*>(m.data()), m.size());
}

// The header is five 32-bit words in host order: payload size, routing id, type, flags and a word
// that must be zero.
void ExpectHeader(const IPC::Message& m, int32_t routing_id, uint32_t type) {
  const char* h = static_cast<const char*>(m.data());
  uint32_t words[5];
  memcpy(words, h, sizeof(words));
  EXPECT_EQ(m.payload_size(), words[0]);
  EXPECT_EQ(static_cast<uint32_t>(routing_id), words[1]);
  EXPECT_EQ(type, words[2]);
  EXPECT_EQ(2u, words[3] & 0xFF);  // priority 2, bits 2-7 clear
  EXPECT_EQ(0u, words[4]);
  // The header is 20 bytes, so the whole message size is 20 plus the payload.
  EXPECT_EQ(20u + m.payload_size(), m.size());
}

// Each string is a 4-byte count followed by its bytes padded to a 4-byte boundary, and each bool
// takes a whole 4-byte word.
TEST(WorkerMessagesTest, StartDownLoadFullPackage) {
  FetraDownloadParams p;
  p.routing_id = 1;
  p.root_path = "abcde";
  p.thread_num = std::string(1, '\x02');
  p.download_type = 5;
  p.use_https = true;
  FetraProcessMsg_StartDownLoad m(p);
  ExpectHeader(m, IPC::kControlRoutingId, 0x00030020);
  EXPECT_EQ(
      "01000000"                  // routing_id
      "050000006162636465000000"  // root_path
      "0100000002000000"          // thread_num: 1 byte, value 2
      "00000000"                  // name_filter
      "00000000"                  // versions: empty list
      "05000000"                  // download_type
      "00000000"                  // log_open
      "01000000"                  // use_https
      "00000000",                 // split_parts
      PayloadHex(m));

  FetraDownloadParams out;
  // The reader gets only the rebuilt bytes, so every field checked below has crossed the wire
  // format.
  ASSERT_TRUE(FetraProcessMsg_StartDownLoad::Read(OverTheWire(m), &out));
  EXPECT_EQ(1, out.routing_id);
  EXPECT_EQ("abcde", out.root_path);
  EXPECT_EQ(std::string(1, '\x02'), out.thread_num);
  EXPECT_TRUE(out.versions.empty());
  EXPECT_EQ(5, out.download_type);
  EXPECT_FALSE(out.log_open);
  EXPECT_TRUE(out.use_https);
  EXPECT_FALSE(out.split_parts);
}

// The 3-byte UTF-8 path gets one pad byte. The list is a count of 2, then "1.0.1" (5 bytes plus 3
// pad) and "1.0.12" (6 bytes plus 2 pad).
TEST(WorkerMessagesTest, StartDownLoadPatches) {
  FetraDownloadParams p;
  p.routing_id = 2;
  p.root_path = "\xe4\xb8\x8b";  // UTF-8, 3 bytes
  p.thread_num = std::string(1, '\x04');
  p.versions = {"1.0.1", "1.0.12"};
  p.download_type = 2;
  p.use_https = true;
  FetraProcessMsg_StartDownLoad m(p);
  EXPECT_EQ(
      "02000000"
      "03000000e4b88b00"
      "0100000004000000"
      "00000000"
      "02000000"
      "05000000312e302e31000000"
      "06000000312e302e31320000"
      "02000000"
      "00000000"
      "01000000"
      "00000000",
      PayloadHex(m));
  FetraDownloadParams out;
  ASSERT_TRUE(FetraProcessMsg_StartDownLoad::Read(OverTheWire(m), &out));
  EXPECT_EQ(p.versions, out.versions);
  EXPECT_EQ(p.root_path, out.root_path);
}

// UTF-16 counts are in 16-bit units: "ab" has count 2 and 4 bytes with no padding, while the
// 3-unit output_dir has 6 bytes plus 2 pad.
TEST(WorkerMessagesTest, StartUnZip) {
  UnZipParams p;
  p.routing_id = 1;
  p.source_dir = u"ab";
  p.output_dir = u"x\u4e2dz";
  UnZipProcessMsg_StartUnZip m(p);
  ExpectHeader(m, IPC::kControlRoutingId, 0x00030017);
  EXPECT_EQ(
      "01000000"
      "0200000061006200"
      "03000000"
      "78002d4e7a000000",
      PayloadHex(m));
  UnZipParams out;
  ASSERT_TRUE(UnZipProcessMsg_StartUnZip::Read(OverTheWire(m), &out));
  EXPECT_EQ(1, out.routing_id);
  EXPECT_EQ(u"ab", out.source_dir);
  EXPECT_EQ(u"x\u4e2dz", out.output_dir);
}

// All four reply classes share the FetraOutputInfo payload, so the bytes match and only the type
// word differs.
TEST(WorkerMessagesTest, OutputAndFinishReplies) {
  struct Case {
    IPC::Message message;
    uint32_t type;
  } cases[] = {
      {FetraProcessHostMsg_OutputInfo(3, {2, u"\u9519"}), 0x00030028},
      {FetraProcessHostMsg_FinishInfo(3, {2, u"\u9519"}), 0x0003002C},
      {UnZipProcessHostMsg_OutputInfo(3, {2, u"\u9519"}), 0x0003001C},
      {UnZipProcessHostMsg_FinishInfo(3, {2, u"\u9519"}), 0x00030020},
  };
  for (const Case& c : cases) {
    ExpectHeader(c.message, 3, c.type);
    EXPECT_EQ(
        "02000000"
        "0100000019950000",
        PayloadHex(c.message));
    FetraOutputInfo out;
    // Read checks no type, so the FetraProcessHostMsg_OutputInfo reader decodes all four.
    ASSERT_TRUE(
        FetraProcessHostMsg_OutputInfo::Read(OverTheWire(c.message), &out));
    EXPECT_EQ(2, out.code);
    EXPECT_EQ(u"\u9519", out.text);
  }
  // An empty text is a single zero count.
  FetraProcessHostMsg_FinishInfo done(1, {0, u""});
  // Code word plus a zero count: 8 bytes, with no characters or padding.
  EXPECT_EQ("0000000000000000", PayloadHex(done));
}

// The progress payload must stay exactly 28 bytes with no padding before the int64 fields.
TEST(WorkerMessagesTest, FetraProgressIs28Bytes) {
  FetraProgressInfo p;
  p.speed_mb = -1;
  p.progress = 0.5f;
  p.rest_time = 2.0f;
  p.bytes = 0x0102030405060708;
  p.size = 16;
  FetraProcessHostMsg_ProgressInfo m(4, p);
  ExpectHeader(m, 4, 0x0003002F);
  ASSERT_EQ(28u, m.payload_size());
  // The first int64 starts at payload offset 12.
  int64_t bytes;
  // memcpy is used because payload offset 12 need not be 8-byte aligned for an int64 load.
  memcpy(&bytes, m.payload() + 12, 8);
  EXPECT_EQ(p.bytes, bytes);
  EXPECT_EQ(
      "ffffffff"
      "0000003f"
      "00000040"
      "0807060504030201"
      "1000000000000000",
      PayloadHex(m));
  FetraProgressInfo out;
  ASSERT_TRUE(FetraProcessHostMsg_ProgressInfo::Read(OverTheWire(m), &out));
  EXPECT_EQ(-1, out.speed_mb);
  EXPECT_EQ(0.5f, out.progress);
  EXPECT_EQ(2.0f, out.rest_time);
  EXPECT_EQ(p.bytes, out.bytes);
  EXPECT_EQ(16, out.size);
}

// Values just above and just below 1.0 check that the completion threshold survives a round trip.
TEST(WorkerMessagesTest, UnZipProgress) {
  UnZipProcessHostMsg_ProgressInfo done(1, 1.0001f);
  ExpectHeader(done, 1, 0x00030023);
  EXPECT_EQ("4703803f", PayloadHex(done));
  UnZipProcessHostMsg_ProgressInfo held(1, 0.99f);
  EXPECT_EQ("a4707d3f", PayloadHex(held));
  float out = 0;
  ASSERT_TRUE(UnZipProcessHostMsg_ProgressInfo::Read(OverTheWire(done), &out));
  EXPECT_GE(out, 1.0f);
  ASSERT_TRUE(UnZipProcessHostMsg_ProgressInfo::Read(OverTheWire(held), &out));
  EXPECT_LT(out, 1.0f);
}

// Empty messages carry no payload, while a bool payload is one 4-byte word.
TEST(WorkerMessagesTest, ControlAndEmptyMessages) {
  ChildProcessMsg_Shutdown shutdown;
  ExpectHeader(shutdown, IPC::kControlRoutingId, 0x00020015);
  EXPECT_EQ(0u, shutdown.payload_size());

  ChildProcessHostMsg_ShutdownRequest request;
  ExpectHeader(request, IPC::kControlRoutingId, 0x00020024);
  EXPECT_EQ(0u, request.payload_size());

  FetraProcessMsg_StopDownload stop(7);
  ExpectHeader(stop, 7, 0x00030022);
  EXPECT_EQ(0u, stop.payload_size());

  ChildProcessMsg_SetProcessBackgrounded bg(true);
  ExpectHeader(bg, IPC::kControlRoutingId, 0x0002001F);
  EXPECT_EQ("01000000", PayloadHex(bg));
  bool out = false;
  // This reads straight from the built message, with no rebuild from raw bytes.
  ASSERT_TRUE(ChildProcessMsg_SetProcessBackgrounded::Read(bg, &out));
  EXPECT_TRUE(out);
}

TEST(WorkerMessagesTest, ExtraBytesAfterTheLastFieldAreAccepted) {
  FetraProcessHostMsg_OutputInfo m(1, {0, u"ab"});
  // Appends a word after the last field; the reader stops after text and does not require the
  // iterator to be at its end.
  m.WriteInt(0x12345678);
  FetraOutputInfo out;
  ASSERT_TRUE(FetraProcessHostMsg_OutputInfo::Read(OverTheWire(m), &out));
  EXPECT_EQ(u"ab", out.text);
}

// Rebuilds the message from the header and the first `cut` payload bytes, with the size word
// rewritten to match.
TEST(WorkerMessagesTest, TruncatedPayloadsFail) {
  FetraDownloadParams p;
  p.routing_id = 1;
  p.root_path = "root";
  p.versions = {"1.0.1"};
  FetraProcessMsg_StartDownLoad full(p);
  // Every prefix that cuts into a field must fail to read (the last bool
  // needs only its first byte).
  for (size_t cut = 0; cut + 3 < full.payload_size(); ++cut) {
    // 20 header bytes plus the shortened payload.
    std::string raw(static_cast<const char*>(full.data()), 20 + cut);
    uint32_t size = static_cast<uint32_t>(cut);
    // Without this the header would still claim the full payload and not describe the shortened
    // buffer.
    memcpy(raw.data(), &size, 4);
    IPC::Message m(raw.data(), raw.size());
    FetraDownloadParams out;
    EXPECT_FALSE(FetraProcessMsg_StartDownLoad::Read(m, &out)) << cut;
  }
}

// A type mismatch returns false without calling the handler; a match reads and calls it; an
// unreadable payload returns true, sets the dispatch error and skips the handler.
TEST(WorkerMessagesTest, DispatchReadsCallsOrMarksBad) {
  using content::DispatchWorkerMessage;
  // The -7 start value makes any handler call visible in `seen`.
  FetraOutputInfo seen{-7, u""};
  int calls = 0;
  auto handler = [&](const FetraOutputInfo& info) {
    seen = info;
    ++calls;
  };
  FetraProcessHostMsg_FinishInfo finish(4, {FETRA_FINISH_FILE_DONE, u"a.7z"});
  // Another message type is not this dispatcher's.
  EXPECT_FALSE(
      DispatchWorkerMessage<FetraProcessHostMsg_OutputInfo>(finish, handler));
  EXPECT_EQ(0, calls);
  EXPECT_TRUE(
      DispatchWorkerMessage<FetraProcessHostMsg_FinishInfo>(finish, handler));
  EXPECT_EQ(1, calls);
  EXPECT_EQ(FETRA_FINISH_FILE_DONE, seen.code);
  EXPECT_EQ(u"a.7z", seen.text);
  EXPECT_FALSE(finish.dispatch_error());

  // A payload cut short is a bad message and reaches no handler.
  IPC::Message cut(4, FetraProcessHostMsg_FinishInfo::ID,
                   IPC::Message::PRIORITY_NORMAL);
  // Only the code is written, with no text count, so ReadString16 fails.
  cut.WriteInt(FETRA_FINISH_FAILED);
  EXPECT_TRUE(
      DispatchWorkerMessage<FetraProcessHostMsg_FinishInfo>(cut, handler));
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(cut.dispatch_error());
}

}  // namespace
