// Messages per second and round-trip latency of a 100-byte routed message
// between a server channel proxy (this process, UI-style main thread plus
// an IO thread, as in the launcher) and the echo worker built on the child
// process runtime.
//
//   build/bench/ipc_bench [round_trips] [pipelined_messages]

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_channel_proxy.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"
#include "tests/ipc/echo_protocol.h"
#include "tests/support/program_runner.h"

namespace {

// Every payload carries this routing id, and the start message registers the same id with the echo
// worker. Replies are not filtered by id here; any message that arrives counts as an echo.
constexpr int32_t kRoutingId = 1;
constexpr size_t kPayloadBytes = 100;

// The main function swaps in a new on_message handler for each phase (start, round trips,
// pipelined). That way one listener serves all three, and each RunLoop quits from its own handler.
class BenchListener : public IPC::Listener {
 public:
  bool OnMessageReceived(const IPC::Message& msg) override {
    if (on_message)
      on_message(msg);
    return true;
  }
  // Any channel error ends the whole process with status 1. A worker that dies mid-run therefore
  // cannot leave a RunLoop waiting forever.
  void OnChannelError() override {
    fprintf(stderr, "channel error\n");
    exit(1);
  }
  std::function<void(const IPC::Message&)> on_message;
};

// A new message is built for every send because Send takes ownership of the message. The 100-byte
// body is built once and shared by every payload.
IPC::Message* NewPayload() {
  static const std::string bytes(kPayloadBytes, 'p');
  auto* m = new IPC::Message(kRoutingId, ipc_test::kEchoPayload,
                             IPC::Message::PRIORITY_NORMAL);
  m->WriteBytes(bytes.data(), bytes.size());
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const int round_trips = argc > 1 ? atoi(argv[1]) : 20000;
  const int pipelined = argc > 2 ? atoi(argv[2]) : 200000;

  // The listener's callbacks and the RunLoops run on this default loop. The channel's pipe I/O
  // runs on the separate TYPE_IO thread, as in the launcher.
  base::MessageLoop loop;
  base::Thread io_thread("IOThread");
  io_thread.StartWithOptions(
      base::Thread::Options(base::MessageLoop::TYPE_IO, 0));

  BenchListener listener;
  const std::string id = IPC::Channel::GenerateVerifiedChannelID();
  // The server end is created before the worker starts, so the channel id passed on the worker's
  // command line already names a listening channel.
  auto channel = IPC::ChannelProxy::Create(id, IPC::Channel::MODE_SERVER,
                                           &listener, io_thread.task_runner());
  const std::string worker = std::string(SUITE_TEST_DIR) + "/ipc_echo_worker";
  suite_test::ChildProgram echo_worker({worker, "--channel=" + id});
  if (!echo_worker.started()) {
    fprintf(stderr, "cannot start %s\n", worker.c_str());
    return 1;
  }

  // Register the echo listener and wait for its acknowledgement.
  {
    // The start message goes to the control routing id and carries kRoutingId. Timing begins only
    // after kEchoStarted comes back, so registration is not part of any figure.
    base::RunLoop run;
    listener.on_message = [&](const IPC::Message& m) {
      if (m.type() == ipc_test::kEchoStarted)
        run.Quit();
    };
    auto* start = new IPC::Message(IPC::kControlRoutingId, ipc_test::kEchoStart,
                                   IPC::Message::PRIORITY_NORMAL);
    start->WriteInt(kRoutingId);
    channel->Send(start);
    run.Run();
  }

  // Round trips, one at a time.
  std::vector<double> latencies_us;
  latencies_us.reserve(round_trips);
  {
    base::RunLoop run;
    base::TimeTicks sent;
    int done = 0;
    // Exactly one message is in flight at a time: each echo records the time since the last send,
    // then sends the next one. With the default of 20000, the 20000th echo quits without sending
    // more, which leaves 20000 samples.
    listener.on_message = [&](const IPC::Message& m) {
      latencies_us.push_back(static_cast<double>(
          (base::TimeTicks::Now() - sent).InMicroseconds()));
      if (++done == round_trips) {
        run.Quit();
        return;
      }
      sent = base::TimeTicks::Now();
      channel->Send(NewPayload());
    };
    sent = base::TimeTicks::Now();
    channel->Send(NewPayload());
    run.Run();
  }
  // After sorting, the median, p99 and min are plain index lookups.
  std::sort(latencies_us.begin(), latencies_us.end());
  double sum = 0;
  for (double v : latencies_us)
    sum += v;

  // Throughput: everything sent at once, counted when echoed back.
  double seconds = 0;
  {
    base::RunLoop run;
    int received = 0;
    // Every message that arrives counts, whatever its type.
    listener.on_message = [&](const IPC::Message& m) {
      if (++received == pipelined)
        run.Quit();
    };
    // The clock covers the send loop too. Echoes that arrive while the loop is still sending wait
    // in the main loop's queue and are counted once run.Run starts.
    const base::TimeTicks start = base::TimeTicks::Now();
    for (int i = 0; i < pipelined; ++i)
      channel->Send(NewPayload());
    run.Run();
    seconds = (base::TimeTicks::Now() - start).InSecondsF();
  }

  // The on-wire figure adds IPC::Message::kHeaderSize to the payload.
  printf("payload %zu bytes (%zu on the wire), routed id %d\n", kPayloadBytes,
         kPayloadBytes + IPC::Message::kHeaderSize, kRoutingId);
  // The median index is n/2 and the p99 index is n*99/100. For n=20000 these are 10000 and 19800.
  printf(
      "round trip: n=%d mean %.1f us, median %.1f us, p99 %.1f us, "
      "min %.1f us\n",
      round_trips, sum / latencies_us.size(),
      latencies_us[latencies_us.size() / 2],
      latencies_us[latencies_us.size() * 99 / 100], latencies_us.front());
  // Each pipelined message goes out and comes back, so 2 × pipelined messages cross the channel in
  // the measured seconds.
  printf(
      "pipelined echo: %d messages each way in %.3f s = %.0f round trips/s "
      "(%.0f messages/s counting both directions)\n",
      pipelined, seconds, pipelined / seconds, 2 * pipelined / seconds);

  // The channel is closed first, then the worker gets up to five seconds to exit.
  channel.reset();
  echo_worker.WaitForExit(std::chrono::seconds(5));
  return 0;
}
