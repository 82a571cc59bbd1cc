/*
 * Exercises Channel directly on this thread's IO message loop. It covers the id and pipe-name
 * format, the hello handshake and its secret check, framing over split and merged reads, the size
 * limit, malformed headers, the server/client exchange, pipe creation failures, the one-client
 * rule and refusal of a peer running as another user. Most tests play the client with a raw socket
 * (ConnectRaw, WriteAll, HelloBytes), so the exact bytes on the wire are under the test's control.
 * Each test then waits with RunUntil or RunFor, because the channel only reads and writes while
 * this loop runs.
 */
#include "ipc/ipc_channel.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "base/location.h"
#include "base/message_loop/message_loop_for_io.h"
#include "base/run_loop.h"
#include "base/time/time.h"
#include "gtest/gtest.h"
#include "ipc/ipc_test_util.h"

namespace IPC {
namespace {

using test::Bytes;
using test::ConnectRaw;
using test::HelloBytes;
using test::RecordingListener;
using test::RunFor;
using test::RunUntil;
using test::ScopedLogCapture;
using test::WriteAll;

// The pid the raw client claims in its hello. The tests expect the server to report this value,
// not the socket's real pid.
constexpr int32_t kPeerPid = 4242;

class ChannelTest : public testing::Test {
 protected:
  // A server channel with a raw client socket connected to it.
  std::unique_ptr<Channel> StartServer(RecordingListener* listener,
                                       int* client_fd) {
    // Connect runs first so the pipe exists before the raw client opens it.
    auto server = Channel::Create(id_, Channel::MODE_SERVER, listener);
    EXPECT_TRUE(server->Connect());
    *client_fd = ConnectRaw(id_);
    EXPECT_GE(*client_fd, 0);
    return server;
  }

  base::MessageLoopForIO loop_;
  const std::string id_ = Channel::GenerateVerifiedChannelID();
  // Derived from id_; it is the value a rightful client must put in its hello.
  const int32_t secret_ = Channel::ChannelSecret(id_);
};

// Ids split into four numeric groups. The first must be this process's pid, the second goes up by
// one with each new id, and the fourth is the secret.
TEST_F(ChannelTest, ChannelIdAndPipeName) {
  std::smatch match;
  std::regex format(R"((\d+)\.(\d+)\.(\d+)\\(\d+))");
  ASSERT_TRUE(std::regex_match(id_, match, format)) << id_;
  EXPECT_EQ(std::to_string(getpid()), match[1].str());
  EXPECT_NE(0, secret_);
  EXPECT_EQ(std::stoll(match[4].str()), secret_);
  // The counter moves on with every id.
  std::string next = Channel::GenerateVerifiedChannelID();
  std::smatch next_match;
  ASSERT_TRUE(std::regex_match(next, next_match, format));
  EXPECT_EQ(std::stoul(match[2].str()) + 1, std::stoul(next_match[2].str()));

  // Pins PipeName and ChannelSecret for a well-formed id, the largest int32 secret, an id with no
  // backslash (secret 0) and one with two backslashes (also secret 0).
  struct Case {
    const char* id;
    const char* pipe;
    int32_t secret;
  } cases[] = {
      {"123.0.456789\\42", "\\\\.\\pipe\\chrome.123.0.45678", 42},
      {"1.2.3\\2147483647", "\\\\.\\pipe\\chrome.1.2.", 2147483647},
      {"no-secret", "\\\\.\\pipe\\chrome.no-secret", 0},
      {"a\\b\\7", "\\\\.\\pipe\\chrome.", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pipe, Channel::PipeName(c.id)) << c.id;
    EXPECT_EQ(c.secret, Channel::ChannelSecret(c.id)) << c.id;
  }
}

// Checks that a correct hello connects with the claimed pid, and that the server's own output puts
// its hello before a message queued before the connection.
TEST_F(ChannelTest, HelloWithSecretConnectsAndServerHelloIsFirst) {
  RecordingListener listener;
  int fd;
  auto server = StartServer(&listener, &fd);
  // Sent before the connection: must follow the hello.
  auto* early = new Message(1, 0x30028, Message::PRIORITY_NORMAL);
  early->WriteInt(99);
  server->Send(early);

  // A hello with the right secret, followed by an ordinary message that must be delivered.
  ASSERT_TRUE(WriteAll(fd, HelloBytes(kPeerPid, &secret_)));
  Message after(7, 0x3002F, Message::PRIORITY_NORMAL);
  after.WriteInt(5);
  ASSERT_TRUE(WriteAll(fd, Bytes(after)));
  ASSERT_TRUE(
      RunUntil(&listener, [&] { return listener.messages.size() == 1; }));
  EXPECT_EQ(std::vector<int32_t>{kPeerPid}, listener.connected_pids);
  EXPECT_EQ(kPeerPid, server->peer_pid());
  EXPECT_EQ(7, listener.messages[0].routing_id());
  EXPECT_EQ(0, listener.errors);

  // The server's hello carries its pid only, then the early message.
  char buf[64];
  // Expects the server hello and the early message together in one read: 48 bytes.
  ssize_t n = recv(fd, buf, sizeof(buf), 0);
  ASSERT_EQ(24 + 24, n);
  // 24 bytes: a header plus a 4-byte payload holding only the server's pid, with no secret.
  Message hello(buf, 24);
  EXPECT_EQ(kNoRoutingId, hello.routing_id());
  EXPECT_EQ(0xFFFFu, hello.type());
  EXPECT_EQ(4u, hello.payload_size());
  base::PickleIterator it(hello);
  int pid;
  ASSERT_TRUE(it.ReadInt(&pid));
  EXPECT_EQ(getpid(), pid);
  Message second(buf + 24, 24);
  EXPECT_EQ(0x30028u, second.type());
  close(fd);
}

// Each case gets a fresh channel. A valid message follows the bad bytes and must not be delivered;
// the listener must see exactly one error and never a connect.
TEST_F(ChannelTest, BadHelloIsAChannelError) {
  const int32_t wrong = secret_ + 1;
  struct Case {
    const char* name;
    std::string bytes;
    bool close_after;  // the garbage announces a huge message: hang up
  } cases[] = {
      {"secret off by one", HelloBytes(kPeerPid, &wrong), false},
      {"secret missing", HelloBytes(kPeerPid, nullptr), false},
      {"empty hello",
       Bytes(Message(kNoRoutingId, Channel::HELLO_MESSAGE_TYPE,
                     Message::PRIORITY_NORMAL)),
       false},
      {"message before the hello",
       Bytes(Message(kControlRoutingId, 0x20015, Message::PRIORITY_NORMAL)) +
           HelloBytes(kPeerPid, &secret_),
       false},
      {"zero bytes before the hello",
       std::string(20, '\0') + HelloBytes(kPeerPid, &secret_), false},
      {"text before the hello",
       std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n") +
           HelloBytes(kPeerPid, &secret_),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingListener listener;
    const std::string id = Channel::GenerateVerifiedChannelID();
    auto server = Channel::Create(id, Channel::MODE_SERVER, &listener);
    ASSERT_TRUE(server->Connect());
    int fd = ConnectRaw(id);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, c.bytes));
    Message later(1, 0x30028, Message::PRIORITY_NORMAL);
    // Unlike the other writes, its result is not asserted, since the server may already have
    // closed the socket.
    WriteAll(fd, Bytes(later));
    if (c.close_after)
      shutdown(fd, SHUT_WR);
    ASSERT_TRUE(RunUntil(&listener, [&] { return listener.errors > 0; }));
    EXPECT_TRUE(listener.connected_pids.empty());
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_EQ(1, listener.errors);
    close(fd);
  }
}

// Checks that message boundaries do not depend on how the bytes are split across writes.
TEST_F(ChannelTest, FramingAcrossReads) {
  RecordingListener listener;
  int fd;
  auto server = StartServer(&listener, &fd);
  ASSERT_TRUE(WriteAll(fd, HelloBytes(kPeerPid, &secret_)));

  // Two messages in one write arrive both, in order.
  Message a(1, 0x30028, Message::PRIORITY_NORMAL);
  a.WriteString16(u"first");
  Message b(2, 0x3002C, Message::PRIORITY_NORMAL);
  b.WriteString16(u"second");
  ASSERT_TRUE(WriteAll(fd, Bytes(a) + Bytes(b)));
  ASSERT_TRUE(
      RunUntil(&listener, [&] { return listener.messages.size() == 2; }));
  EXPECT_EQ(1, listener.messages[0].routing_id());
  EXPECT_EQ(2, listener.messages[1].routing_id());

  // One message written a few bytes at a time arrives once, complete.
  Message c(3, 0x3002F, Message::PRIORITY_NORMAL);
  c.WriteString("a longer payload that spans several small writes");
  const std::string bytes = Bytes(c);
  // Sends 7 bytes at a time and runs the loop between writes. A 72-byte message, for example, goes
  // out as ten 7-byte chunks and one 2-byte chunk. The third message must not appear before the
  // last chunk.
  for (size_t i = 0; i < bytes.size(); i += 7) {
    ASSERT_TRUE(WriteAll(fd, bytes.substr(i, 7)));
    RunFor(base::TimeDelta::FromMilliseconds(2));
    if (i + 7 < bytes.size()) {
      EXPECT_EQ(2u, listener.messages.size());
    }
  }
  ASSERT_TRUE(
      RunUntil(&listener, [&] { return listener.messages.size() == 3; }));
  EXPECT_EQ(Bytes(c), Bytes(listener.messages[2]));

  // A message with attachment ids is framed by them too.
  Message d(4, 0x30028, Message::PRIORITY_NORMAL);
  d.WriteInt(1);
  std::string with_ids = Bytes(d);
  const uint32_t one = 1;
  memcpy(with_ids.data() + 16, &one, 4);
  with_ids += std::string(16, 'x');
  ASSERT_TRUE(WriteAll(fd, with_ids + Bytes(a)));
  ASSERT_TRUE(
      RunUntil(&listener, [&] { return listener.messages.size() == 5; }));
  EXPECT_EQ(4, listener.messages[3].routing_id());
  EXPECT_EQ(1, listener.messages[4].routing_id());
  EXPECT_EQ(0, listener.errors);

  // The peer going away is a channel error.
  close(fd);
  ASSERT_TRUE(RunUntil(&listener, [&] { return listener.errors == 1; }));
}

// A valid hello, then a header announcing 256 MiB. The server must give up once it holds just over
// 128 MiB, log the byte count and raise one channel error, without delivering anything.
TEST_F(ChannelTest, TooBigMessage) {
  ScopedLogCapture log;
  RecordingListener listener;
  int fd;
  auto server = StartServer(&listener, &fd);
  ASSERT_TRUE(WriteAll(fd, HelloBytes(kPeerPid, &secret_)));
  // A header announcing 256 MiB, then more than 128 MiB of payload.
  std::string header(20, '\0');
  const uint32_t size = 256u << 20;
  memcpy(header.data(), &size, 4);
  ASSERT_TRUE(WriteAll(fd, header));
  const std::string chunk(1 << 20, 'z');
  // The writes need the loop to drain the socket: write from a thread.
  std::thread writer([fd, &chunk] {
    // 129 chunks of 1 MiB each, so the writer always outruns the 128 MiB limit.
    for (int i = 0; i < 129; ++i) {
      if (!WriteAll(fd, chunk))
        break;
    }
  });
  // 129 MiB through the loop can take a while on a loaded machine; the
  // bound only guards against a hang.
  const bool refused = RunUntil(
      &listener, [&] { return listener.errors == 1; },
      base::TimeDelta::FromSeconds(120));
  // Once the server stops reading, the writer can block; shutting the socket down unblocks it so
  // join can return.
  shutdown(fd, SHUT_RDWR);
  writer.join();
  ASSERT_TRUE(refused);
  EXPECT_EQ(1u, listener.connected_pids.size());
  EXPECT_TRUE(listener.messages.empty());
  const std::string all = log.All();
  const std::string prefix = "IPC message is too big: ";
  const size_t at = all.find(prefix);
  ASSERT_NE(std::string::npos, at) << all;
  // Kept bytes plus the bytes just read, just over 128 MiB.
  const long long count = std::stoll(all.substr(at + prefix.size()));
  EXPECT_GT(count, 134217728);
  EXPECT_LE(count, 134217728 + 4096);
  close(fd);
}

// Incomplete or absurd headers must not crash the channel, deliver anything or raise an error
// while more bytes could still come. Only closing the socket ends each case, with one error.
TEST_F(ChannelTest, AbsurdHeadersAndTruncationDoNotCrash) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated header", std::string("\x04\x00\x00\x00\x01\x00", 6)},
      {"payload size 4 GiB",
       std::string("\xff\xff\xff\xff", 4) + std::string(16, '\0')},
      {"attachments 4G",
       std::string(16, '\0') + std::string("\xff\xff\xff\xff", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingListener listener;
    const std::string id = Channel::GenerateVerifiedChannelID();
    const int32_t secret = Channel::ChannelSecret(id);
    auto server = Channel::Create(id, Channel::MODE_SERVER, &listener);
    ASSERT_TRUE(server->Connect());
    int fd = ConnectRaw(id);
    ASSERT_TRUE(WriteAll(fd, HelloBytes(kPeerPid, &secret) + c.bytes));
    RunFor(base::TimeDelta::FromMilliseconds(20));
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_EQ(0, listener.errors);  // waits for the rest
    close(fd);
    ASSERT_TRUE(RunUntil(&listener, [&] { return listener.errors == 1; }));
  }
}

// Two real channels in this process: a message queued before the client's Connect, a large
// transfer, and an error when one side goes away.
TEST_F(ChannelTest, ServerAndClientTalk) {
  RecordingListener server_listener, client_listener;
  auto server = Channel::Create(id_, Channel::MODE_SERVER, &server_listener);
  ASSERT_TRUE(server->Connect());
  auto client = Channel::Create(id_, Channel::MODE_CLIENT, &client_listener);
  auto* queued = new Message(1, 0x30028, Message::PRIORITY_NORMAL);
  queued->WriteString16(u"queued before connect");
  client->Send(queued);
  ASSERT_TRUE(client->Connect());
  ASSERT_TRUE(RunUntil(&server_listener,
                       [&] { return server_listener.messages.size() == 1; }));
  ASSERT_TRUE(RunUntil(&client_listener, [&] {
    return client_listener.connected_pids.size() == 1;
  }));
  // Both ends run in this process, so each reports getpid as its peer.
  EXPECT_EQ(std::vector<int32_t>{getpid()}, server_listener.connected_pids);
  EXPECT_EQ(std::vector<int32_t>{getpid()}, client_listener.connected_pids);

  // A large message both ways, bigger than the socket buffer.
  auto* big = new Message(2, 0x30020, Message::PRIORITY_NORMAL);
  big->WriteString(std::string(3 << 20, 'q'));
  server->Send(big);
  ASSERT_TRUE(RunUntil(&client_listener,
                       [&] { return client_listener.messages.size() == 1; }));
  // The payload is the 3 MiB string plus its 4-byte length prefix.
  EXPECT_EQ((3u << 20) + 4, client_listener.messages[0].payload_size());

  // Closing one end is a channel error at the other.
  server.reset();
  ASSERT_TRUE(
      RunUntil(&client_listener, [&] { return client_listener.errors == 1; }));
  // After the channel error, Send refuses the message.
  EXPECT_FALSE(client->Send(new Message(1, 1, Message::PRIORITY_NORMAL)));
}

TEST_F(ChannelTest, PipeThatExistsOrIsMissing) {
  ScopedLogCapture log;
  RecordingListener first_listener, second_listener, client_listener;
  auto first = Channel::Create(id_, Channel::MODE_SERVER, &first_listener);
  ASSERT_TRUE(first->Connect());
  auto second = Channel::Create(id_, Channel::MODE_SERVER, &second_listener);
  // A second server on an id whose pipe already exists fails to connect and logs the pipe name.
  EXPECT_FALSE(second->Connect());
  const std::string name = Channel::PipeName(id_);
  EXPECT_TRUE(
      log.Contains("Unable to create pipe \"" + name + "\" in server mode: "))
      << log.All();

  // No server serves this id, so the client cannot open its pipe.
  const std::string missing = "1.1.99999\\5";
  auto client =
      Channel::Create(missing, Channel::MODE_CLIENT, &client_listener);
  EXPECT_FALSE(client->Connect());
  EXPECT_TRUE(log.Contains("Unable to create pipe \"" +
                           Channel::PipeName(missing) + "\" in client mode: "))
      << log.All();

  auto no_id = Channel::Create("", Channel::MODE_CLIENT, &client_listener);
  EXPECT_FALSE(no_id->Connect());
}

// While one client is connected, a second connection is closed at once (recv sees end of stream).
// The first client is unaffected and no error is raised.
TEST_F(ChannelTest, OneClientOnly) {
  RecordingListener listener;
  int fd;
  auto server = StartServer(&listener, &fd);
  ASSERT_TRUE(WriteAll(fd, HelloBytes(kPeerPid, &secret_)));
  ASSERT_TRUE(
      RunUntil(&listener, [&] { return listener.connected_pids.size() == 1; }));
  // A second client is turned away: it sees the connection close.
  int intruder = ConnectRaw(id_);
  ASSERT_GE(intruder, 0);
  RunFor(base::TimeDelta::FromMilliseconds(20));
  char c;
  EXPECT_EQ(0, recv(intruder, &c, 1, 0));
  close(intruder);
  EXPECT_EQ(0, listener.errors);
  close(fd);
}

// The server must close the connection silently when the peer runs as another user, even if its
// hello is otherwise correct. Afterwards a peer under the same user must still connect.
TEST_F(ChannelTest, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to run a peer under another user";
  RecordingListener listener;
  auto server = Channel::Create(id_, Channel::MODE_SERVER, &listener);
  ASSERT_TRUE(server->Connect());
  const std::string hello = HelloBytes(kPeerPid, &secret_);
  pid_t child = fork();
  // Exit codes 2, 3 and 4 mark which step failed in the child; 0 means the server closed the
  // connection.
  if (child == 0) {
    if (setuid(65534) != 0)
      _exit(2);
    int fd = ConnectRaw(id_);
    if (fd < 0)
      _exit(3);
    WriteAll(fd, hello);  // may already fail: the server hung up
    char c;
    // The server closes the connection (or resets it) without a word.
    _exit(recv(fd, &c, 1, 0) <= 0 ? 0 : 4);
  }
  int status = 0;
  // Polls rather than blocking in waitpid, because the server only runs while this thread runs its
  // loop.
  while (waitpid(child, &status, WNOHANG) == 0)
    RunFor(base::TimeDelta::FromMilliseconds(5));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_TRUE(listener.connected_pids.empty());

  // The rightful client still gets in afterwards.
  int fd = ConnectRaw(id_);
  ASSERT_TRUE(WriteAll(fd, hello));
  ASSERT_TRUE(
      RunUntil(&listener, [&] { return listener.connected_pids.size() == 1; }));
  close(fd);
}

}  // namespace
}  // namespace IPC
