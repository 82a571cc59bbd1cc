/*
 * Tests the parts of ChildProcessHost that need no worker process: the worker command line built
 * from the launcher's switches, routing ids, messages sent before Init, and the launcher ending
 * when a routing id is registered twice.
 */
#include "launcher/child_process_host.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_listener.h"

namespace {

// Only registers routes; it handles no message.
class NullListener : public IPC::Listener {
 public:
  bool OnMessageReceived(const IPC::Message& message) override { return false; }
};

// Checks that only the copied switches survive, after the channel switch and in the host's fixed
// order rather than the launcher's argument order. Other switches and loose arguments are dropped.
TEST(ChildProcessHostTest, WorkerCommandLineCopiesSwitchesInOrder) {
  const struct {
    std::vector<const char*> launcher_argv;
    std::vector<std::string> expected;  // after the program
  } kCases[] = {
      {{"launcher.exe"}, {"--channel=12.0.3456\\789"}},
      {{"launcher.exe", "--wait-for-debug-dlg", "--vmodule=a=1,b*=2", "--v=2",
        "--log-level=1", "--ipc-connection-timeout=+30", "--enable-logging",
        "--disable-logging", "--auto_start_download", "/only_test_unzip",
        "somearg"},
       {"--channel=12.0.3456\\789", "--disable-logging", "--enable-logging",
        "--ipc-connection-timeout=+30", "--log-level=1", "--v=2",
        "--vmodule=a=1,b*=2", "--wait-for-debug-dlg"}},
      // Switch names are matched without regard to case or prefix.
      {{"launcher.exe", "-IPC-Connection-Timeout=5", "/V=3"},
       {"--channel=12.0.3456\\789", "--ipc-connection-timeout=5", "--v=3"}},
  };
  for (const auto& c : kCases) {
    base::CommandLine launcher(static_cast<int>(c.launcher_argv.size()),
                               c.launcher_argv.data());
    std::unique_ptr<base::CommandLine> worker =
        ChildProcessHost::MakeWorkerCommandLine(base::FilePath("QVFetra.exe"),
                                                "12.0.3456\\789", launcher);
    std::vector<std::string> argv = worker->argv();
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ("QVFetra.exe", argv[0]);
    argv.erase(argv.begin());
    // The whole remaining list is compared, so an extra or reordered switch fails the case; the
    // full command line is printed on failure.
    EXPECT_EQ(c.expected, argv) << worker->GetCommandLineString();
  }
}

// A new host hands out ids from 1. Send before Init queues the message and reports true, and
// Shutdown without a launched worker returns false.
TEST(ChildProcessHostTest, RoutingIdsAndQueueBeforeInit) {
  ChildProcessHost host;
  EXPECT_EQ(1, host.GetNextRoutingID());
  EXPECT_EQ(2, host.GetNextRoutingID());
  EXPECT_EQ(3, host.GetNextRoutingID());
  // Before Init messages wait for the worker.
  EXPECT_TRUE(host.Send(new ChildProcessMsg_Shutdown()));
  // Nothing to terminate yet.
  EXPECT_FALSE(host.Shutdown(0, false));
}

// The second AddRoute with id 1 must fail the CHECK, whose message names the conflicting id.
TEST(ChildProcessHostDeathTest, DuplicateRouteEndsTheLauncher) {
  NullListener listener;
  EXPECT_DEATH(
      {
        ChildProcessHost host;
        host.AddRoute(1, &listener);
        host.AddRoute(1, &listener);
      },
      "Check failed: !listeners_.Lookup\\(routing_id\\).*Found Routing ID "
      "Conflict: 1");
}

}  // namespace
