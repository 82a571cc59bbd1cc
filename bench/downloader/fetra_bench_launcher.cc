// The launcher's side of the download worker, for the downloader benchmark:
// starts QVFetra.exe in LAUNCHER_DIR on a fresh channel, sends the
// start-download message the launcher sends for TYPE (5: the full package,
// two connections asked for; 2: patches, four asked for, VERSIONS listed)
// and waits for the worker's whole-download finish.
//
//   fetra_bench_launcher [--worker=NAME] LAUNCHER_DIR ROOT_PATH TYPE
//                        [VERSION...]
//
// --worker names the worker's file in LAUNCHER_DIR (default QVFetra.exe).
//
// Exits 0 when the download is complete, 1 when it failed (the error on
// standard error), 2 after 15 minutes without a finish.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/process/launch.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/threading/thread.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/time/time.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_channel_proxy.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"

namespace {

class LauncherSide : public IPC::Listener {
 public:
  explicit LauncherSide(base::RunLoop* loop) : loop_(loop) {}

  // Quits `loop` once the worker is connected.
  void WaitForConnection(base::RunLoop* loop) { connect_loop_ = loop; }
  void OnChannelConnected(int32_t peer_pid) override {
    connected = true;
    if (connect_loop_)
      connect_loop_->Quit();
  }

  bool OnMessageReceived(const IPC::Message& msg) override {
    if (msg.type() != FetraProcessHostMsg_FinishInfo::ID)
      return true;
    FetraOutputInfo info;
    content::DispatchWorkerMessage<FetraProcessHostMsg_FinishInfo>(
        msg, [&](const FetraOutputInfo& i) { info = i; });
    if (info.code == FETRA_FINISH_DONE || info.code == FETRA_FINISH_FAILED) {
      code = info.code == FETRA_FINISH_DONE ? 0 : 1;
      error = base::UTF16ToUTF8(info.text);
      loop_->Quit();
    } else if (info.code == FETRA_FINISH_FILE_FAILED && error.empty()) {
      error = base::UTF16ToUTF8(info.text);
    }
    return true;
  }
  void OnChannelError() override {
    if (code < 0) {
      code = 1;
      error = "the worker closed the channel";
    }
    loop_->Quit();
  }

  bool connected = false;
  int code = -1;
  std::string error;

 private:
  base::RunLoop* const loop_;
  base::RunLoop* connect_loop_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  std::string worker_name = "QVFetra.exe";
  const std::string kWorkerArg = "--worker=";
  if (argc > 1 && std::string(argv[1]).rfind(kWorkerArg, 0) == 0) {
    worker_name = argv[1] + kWorkerArg.size();
    --argc;
    ++argv;
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: fetra_bench_launcher [--worker=NAME] LAUNCHER_DIR "
                 "ROOT_PATH TYPE [VERSION...]\n");
    return 1;
  }
  base::MessageLoop main_loop(base::MessageLoop::TYPE_DEFAULT);
  base::Thread io_thread("launcher_io");
  io_thread.StartWithOptions(
      base::Thread::Options(base::MessageLoop::TYPE_IO, 0));
  base::RunLoop run_loop;
  LauncherSide launcher(&run_loop);
  const std::string id = IPC::Channel::GenerateVerifiedChannelID();
  std::unique_ptr<IPC::ChannelProxy> channel = IPC::ChannelProxy::Create(
      id, IPC::Channel::MODE_SERVER, &launcher, io_thread.task_runner());

  const base::FilePath dir(argv[1]);
  base::CommandLine cmdline(dir.Append(worker_name));
  cmdline.AppendArg("--channel=" + id);
  base::LaunchOptions options;
  options.current_directory = dir;
  base::Process worker = base::LaunchProcess(cmdline, options);
  if (!worker.IsValid())
    return 1;

  // The launcher talks to a worker once it is connected (a worker that is
  // not connected in time ends itself).
  base::RunLoop connect_loop;
  launcher.WaitForConnection(&connect_loop);
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE, connect_loop.QuitClosure(), base::TimeDelta::FromSeconds(30));
  connect_loop.Run();
  launcher.WaitForConnection(nullptr);
  if (!launcher.connected) {
    std::fprintf(stderr, "the worker did not connect\n");
    worker.Terminate(1, /*wait=*/true);
    return 2;
  }

  const int type = std::atoi(argv[3]);
  FetraDownloadParams params;
  params.routing_id = 1;
  params.root_path = argv[2];
  params.thread_num = std::string(1, type == 5 ? '\x02' : '\x04');
  for (int i = 4; i < argc; ++i)
    params.versions.push_back(argv[i]);
  params.download_type = type;
  params.log_open = false;
  params.use_https = true;
  params.split_parts = false;
  channel->Send(new FetraProcessMsg_StartDownLoad(params));

  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE, run_loop.QuitClosure(), base::TimeDelta::FromMinutes(15));
  run_loop.Run();
  channel.reset();
  int exit_code = 0;
  if (!worker.WaitForExitWithTimeout(base::TimeDelta::FromSeconds(10),
                                     &exit_code)) {
    worker.Terminate(1, /*wait=*/true);
  } else if (launcher.code != 0) {
    std::fprintf(stderr, "the worker ended with %d\n", exit_code);
  }
  io_thread.Stop();
  if (launcher.code < 0) {
    std::fprintf(stderr, "no finish from the worker\n");
    return 2;
  }
  if (launcher.code != 0)
    std::fprintf(stderr, "download failed: %s\n", launcher.error.c_str());
  return launcher.code;
}
