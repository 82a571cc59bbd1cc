// QVFetra.exe in a launcher directory, driven over the real worker channel:
// the test is the launcher's side (server end of the pipe) and serves the
// version lists and the files over HTTPS on 127.0.0.1.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/bind.h"
#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/threading/thread.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/time/time.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_channel_proxy.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"
#include "tests/support/program_runner.h"
#include "tests/support/run_loop_until.h"
#include "tests/support/test_data.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;
using suite_test::Gzip;
using suite_test::Md5Hex;
using suite_test::ReadFileOrEmpty;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string data(size, '\0');
  for (char& c : data)
    c = static_cast<char>(gen() & 0xFF);
  return data;
}

// One reply of the worker, decoded.
struct Reply {
  int32_t routing_id = 0;
  uint32_t type = 0;
  FetraOutputInfo output;      // OutputInfo and FinishInfo
  FetraProgressInfo progress;  // ProgressInfo
};

// The launcher's end of the channel.
class LauncherSide : public IPC::Listener {
 public:
  bool OnMessageReceived(const IPC::Message& msg) override {
    Reply reply;
    reply.routing_id = msg.routing_id();
    reply.type = msg.type();
    using content::DispatchWorkerMessage;
    auto output = [&](const FetraOutputInfo& info) { reply.output = info; };
    const bool known =
        DispatchWorkerMessage<FetraProcessHostMsg_OutputInfo>(msg, output) ||
        DispatchWorkerMessage<FetraProcessHostMsg_FinishInfo>(msg, output) ||
        DispatchWorkerMessage<FetraProcessHostMsg_ProgressInfo>(
            msg, [&](const FetraProgressInfo& info) { reply.progress = info; });
    const bool ok = known && !msg.dispatch_error();
    EXPECT_TRUE(ok) << "unexpected or unreadable message " << std::hex
                    << msg.type();
    replies.push_back(reply);
    return true;
  }
  void OnChannelConnected(int32_t peer_pid) override { connected = true; }
  void OnChannelError() override { channel_error = true; }

  // Runs the loop until `done` holds (checked after each event) or
  // `timeout` passes. Returns whether `done` held.
  bool RunUntil(std::function<bool()> done,
                base::TimeDelta timeout = base::TimeDelta::FromSeconds(20)) {
    return suite_test::RunLoopUntil(done, timeout);
  }

  // Runs the loop for `time`, collecting replies.
  void RunFor(base::TimeDelta time) { suite_test::RunLoopFor(time); }

  bool HasFinish(int32_t routing_id, int32_t code) const {
    for (const Reply& r : replies) {
      if (r.routing_id == routing_id &&
          r.type == FetraProcessHostMsg_FinishInfo::ID && r.output.code == code)
        return true;
    }
    return false;
  }

  std::vector<Reply> replies;
  bool connected = false;
  bool channel_error = false;
};

// QVFetra.exe with its output streams in files of the launcher directory.
class WorkerProcess {
 public:
  WorkerProcess(const fs::path& dir, const std::string& channel_id)
      : dir_(dir),
        program_({(dir / "QVFetra.exe").string(), "--channel=" + channel_id},
                 {.working_dir = dir,
                  .stdout_file = dir / "stdout.txt",
                  .stderr_file = dir / "stderr.txt"}) {}

  bool started() const { return program_.started(); }

  // The exit code, or -1 when it did not end within `seconds`.
  int WaitForExit(int seconds) {
    std::optional<int> code =
        program_.WaitForExit(std::chrono::seconds(seconds));
    if (!code)
      return -1;
    // Codes above 128 are ends by a signal.
    if (*code > 128)
      ADD_FAILURE() << "worker ended by signal " << *code - 128 << "\n"
                    << Stderr();
    return *code;
  }

  std::string Stdout() const { return ReadFileOrEmpty(dir_ / "stdout.txt"); }
  std::string Stderr() const { return ReadFileOrEmpty(dir_ / "stderr.txt"); }

 private:
  fs::path dir_;
  suite_test::ChildProgram program_;
};

std::string ServerList(const std::string& cdn, const std::string& name) {
  return "<List><Server><Http url=\"" + cdn +
         "\"/></Server><Exist><File name=\"" + name + "\"/></Exist></List>";
}

class FetraWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    io_thread_.StartWithOptions(
        base::Thread::Options(base::MessageLoop::TYPE_IO, 0));
    std::string settings =
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
        "\n[fetra]\n";
    for (const char* key : {"listHost", "downloadHost", "setupDataHost",
                            "patchHost", "miniVersionHost", "miniDownloadHost"})
      settings += std::string(key) + "=" + server_.host() + "\n";
    suite_test::LayOutLauncherDir(dir_.path(), settings);
    root_path_ = (dir_.path() / "temp_download").string();

    // The mini package.
    mini_data_ = RandomBytes(300000, 1);
    server_.AddFile("game_notice/minipkg_version",
                    "2.0.6 pc/qvmini-2.0.6.7z 10 00 x\n"
                    "2.0.7 pc/qvmini-2.0.7.7z " +
                        std::to_string(mini_data_.size()) + " " +
                        Md5Hex(mini_data_) + " x\n");
    server_.AddFile("pc/qvmini-2.0.7.7z", mini_data_);

    // Two patches, each behind its server list and gzip file list. The CDN
    // base says http: and is used as https:.
    for (int i = 1; i <= 2; ++i) {
      std::string version = "1.0." + std::to_string(i);
      std::string data = RandomBytes(200000 + i, 10 + i);
      patch_data_.push_back(data);
      server_.AddFile("slorn/patch" + version + ".rz2.data",
                      ServerList("http://" + server_.host() + "/cdn/",
                                 "/" + version + ".slorn.list"));
      server_.AddFile("slorn/" + version + ".slorn.list",
                      Gzip("<R><Exist><File name=\"patch" + version +
                           ".rz2\" size=\"" + std::to_string(data.size()) +
                           "\" md5=\"" + Md5Hex(data) + "\"/></Exist></R>"));
      server_.AddFile("cdn/patch" + version + ".rz2", data);
    }
  }

  void TearDown() override {
    channel_.reset();
    io_thread_.Stop();
  }

  // Opens the server end and starts the worker on it.
  void StartWorker() {
    std::string id = IPC::Channel::GenerateVerifiedChannelID();
    channel_ = IPC::ChannelProxy::Create(id, IPC::Channel::MODE_SERVER,
                                         &launcher_, io_thread_.task_runner());
    worker_ = std::make_unique<WorkerProcess>(dir_.path(), id);
    ASSERT_TRUE(worker_->started());
    ASSERT_TRUE(launcher_.RunUntil([this] { return launcher_.connected; }));
  }

  void StartDownload(int32_t routing_id,
                     int32_t type,
                     std::vector<std::string> versions) {
    FetraDownloadParams params;
    params.routing_id = routing_id;
    params.root_path = root_path_;
    params.thread_num = std::string(1, type == 5 ? '\x02' : '\x04');
    params.versions = std::move(versions);
    params.download_type = type;
    params.log_open = false;
    params.use_https = true;
    params.split_parts = false;
    channel_->Send(new FetraProcessMsg_StartDownLoad(params));
  }

  std::vector<Reply> RepliesOf(int32_t routing_id) const {
    std::vector<Reply> out;
    for (const Reply& r : launcher_.replies) {
      if (r.routing_id == routing_id)
        out.push_back(r);
    }
    return out;
  }

  // The first report of a file that failed (finish code 3) to `routing_id`.
  std::optional<Reply> FileErrorOf(int32_t routing_id) const {
    for (const Reply& r : RepliesOf(routing_id)) {
      if (r.type == FetraProcessHostMsg_FinishInfo::ID && r.output.code == 3)
        return r;
    }
    return std::nullopt;
  }

  static bool IsOutput(const Reply& r,
                       int32_t code,
                       const std::u16string& text) {
    return r.type == FetraProcessHostMsg_OutputInfo::ID &&
           r.output.code == code && r.output.text == text;
  }

  base::MessageLoop main_loop_{base::MessageLoop::TYPE_DEFAULT};
  base::Thread io_thread_{"launcher_io"};
  suite_test::TestServer server_;
  suite_test::ScopedTempDir dir_;
  std::string root_path_;
  std::string mini_data_;
  std::vector<std::string> patch_data_;
  LauncherSide launcher_;
  std::unique_ptr<IPC::ChannelProxy> channel_;
  std::unique_ptr<WorkerProcess> worker_;
};

TEST_F(FetraWorkerTest, MiniPackageThenPatchSet) {
  StartWorker();

  // The full package: type 5 from the mini-package list.
  StartDownload(1, 5, {});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(1, 0); }))
      << worker_->Stdout() << worker_->Stderr();
  EXPECT_EQ(mini_data_,
            ReadFileOrEmpty(dir_.path() / "temp_download/pc/qvmini-2.0.7.7z"));
  std::vector<Reply> replies = RepliesOf(1);
  ASSERT_FALSE(replies.empty());
  EXPECT_EQ(replies.size(), launcher_.replies.size());
  // The version report comes first, the whole-request finish last.
  EXPECT_TRUE(IsOutput(replies.front(), 3, u"2.0.7"));
  EXPECT_EQ(FetraProcessHostMsg_FinishInfo::ID, replies.back().type);
  EXPECT_EQ(0, replies.back().output.code);
  EXPECT_EQ(u"", replies.back().output.text);
  auto find = [&](auto pred) {
    return std::find_if(replies.begin(), replies.end(), pred) - replies.begin();
  };
  size_t check = find([](const Reply& r) {
    return IsOutput(r, 0, u"__DOWNLOAD_LOCAL_CHECK__");
  });
  size_t start = find([](const Reply& r) {
    return IsOutput(r, 0, u"__DOWNLOAD_REQUEST_START__");
  });
  size_t file = find([](const Reply& r) {
    return r.type == FetraProcessHostMsg_FinishInfo::ID && r.output.code == 2 &&
           r.output.text == u"pc/qvmini-2.0.7.7z";
  });
  EXPECT_LT(check, start);
  EXPECT_LT(start, file);
  EXPECT_LT(file, replies.size() - 1);
  for (const Reply& r : replies) {
    if (r.type != FetraProcessHostMsg_ProgressInfo::ID)
      continue;
    EXPECT_GE(r.progress.progress, 0.0f);
    EXPECT_LE(r.progress.progress, 1.0f);
    if (r.progress.speed_mb >= 0) {
      EXPECT_GE(r.progress.rest_time, 1.0f);
      EXPECT_EQ(static_cast<int64_t>(mini_data_.size()), r.progress.size);
    }
  }

  // The patches: type 2 with two versions, under a fresh routing id.
  StartDownload(2, 2, {"1.0.1", "1.0.2"});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(2, 0); }))
      << worker_->Stdout() << worker_->Stderr();
  replies = RepliesOf(2);
  ASSERT_GE(replies.size(), 2u);
  EXPECT_TRUE(IsOutput(replies[0], 3, u"1.0.1"));
  EXPECT_TRUE(IsOutput(replies[1], 3, u"1.0.2"));
  EXPECT_TRUE(launcher_.HasFinish(2, 2));
  for (int i = 0; i < 2; ++i) {
    std::string name = "patch1.0." + std::to_string(i + 1) + ".rz2";
    EXPECT_EQ(patch_data_[i],
              ReadFileOrEmpty(dir_.path() / "temp_download" / name));
    EXPECT_TRUE(
        std::any_of(replies.begin(), replies.end(), [&](const Reply& r) {
          return r.type == FetraProcessHostMsg_FinishInfo::ID &&
                 r.output.code == 2 &&
                 r.output.text == std::u16string(name.begin(), name.end());
        }));
  }
  // The patch files came over https from the CDN base of the server list.
  auto requests = server_.Requests();
  EXPECT_NE(requests.end(), std::find(requests.begin(), requests.end(),
                                      "GET /cdn/patch1.0.2.rz2 "));

  // The package again: the local check finds it complete on disk.
  StartDownload(3, 5, {});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(3, 0); }))
      << worker_->Stdout() << worker_->Stderr();
  replies = RepliesOf(3);
  EXPECT_TRUE(launcher_.HasFinish(3, 2));
  EXPECT_TRUE(std::any_of(replies.begin(), replies.end(), [](const Reply& r) {
    return r.type == FetraProcessHostMsg_ProgressInfo::ID &&
           r.progress.speed_mb == -1 && r.progress.progress == 1.0f &&
           r.progress.rest_time == 0.0f;
  }));
  requests = server_.Requests();
  EXPECT_EQ(1, std::count(requests.begin(), requests.end(),
                          "GET /pc/qvmini-2.0.7.7z "));

  // The launcher closing the channel ends the worker with exit code 0.
  channel_.reset();
  EXPECT_EQ(0, worker_->WaitForExit(10));
  std::string out = worker_->Stdout();
  EXPECT_THAT(out, testing::HasSubstr("TaskNum: 2\n"));
  EXPECT_THAT(out, testing::HasSubstr("[FetraDownloadCallback] onAllFinish "));
}

TEST_F(FetraWorkerTest, FailuresReachTheLauncherAsFinishCodes) {
  // A file the CDN does not have: a file error, then a failed request.
  server_.SetRules(R"({"/cdn/patch1.0.1.rz2": {"status": 404}})");
  StartWorker();
  StartDownload(1, 2, {"1.0.1"});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(1, 1); }))
      << worker_->Stdout() << worker_->Stderr();
  std::optional<Reply> file_error = FileErrorOf(1);
  ASSERT_TRUE(file_error.has_value());
  EXPECT_FALSE(file_error->output.text.empty());
  EXPECT_NE(u"patch1.0.1.rz2", file_error->output.text);
  EXPECT_FALSE(launcher_.HasFinish(1, 0));

  // A patch set whose last version has no server list fails as a whole,
  // after the version reports of the lists that were read.
  server_.SetRules("{}");
  StartDownload(2, 2, {"1.0.2", "9.9.9"});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(2, 1); }))
      << worker_->Stdout() << worker_->Stderr();
  std::vector<Reply> replies = RepliesOf(2);
  ASSERT_EQ(2u, replies.size());
  EXPECT_TRUE(IsOutput(replies[0], 3, u"1.0.2"));
  const std::string host = server_.host();
  EXPECT_EQ(u"下载列表不可用 " + std::u16string(host.begin(), host.end()) +
                u"：HTTP 404",
            replies[1].output.text);
  EXPECT_THAT(worker_->Stderr(),
              testing::HasSubstr("CDNUrl or curVersionName failed url:"));
}

// A folder where a patch file would go may hold a player's files: the
// worker reports that file failed and the folder stays as it was.
TEST_F(FetraWorkerTest, FolderAtAPatchFileIsKeptAndTheFileFails) {
  const fs::path folder = dir_.path() / "temp_download/patch1.0.1.rz2";
  suite_test::WriteFileOrDie(folder / "save.dat", "a player's file");
  StartWorker();
  StartDownload(1, 2, {"1.0.1"});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(1, 1); }))
      << worker_->Stdout() << worker_->Stderr();
  std::optional<Reply> file_error = FileErrorOf(1);
  ASSERT_TRUE(file_error.has_value());
  EXPECT_NE(std::u16string::npos,
            file_error->output.text.find(u"a folder stands at"))
      << worker_->Stderr();
  EXPECT_FALSE(launcher_.HasFinish(1, 2));
  EXPECT_EQ("a player's file", ReadFileOrEmpty(folder / "save.dat"));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
}

TEST_F(FetraWorkerTest, StopClearsAndCancelsWithoutLaterReplies) {
  server_.SetRules(R"({"/cdn/patch1.0.1.rz2": {"rate": 40000}})");
  StartWorker();
  StartDownload(1, 2, {"1.0.1"});
  ASSERT_TRUE(launcher_.RunUntil([&] {
    for (const Reply& r : launcher_.replies) {
      if (r.type == FetraProcessHostMsg_ProgressInfo::ID &&
          r.progress.speed_mb >= 0 && r.progress.bytes > 0)
        return true;
    }
    return false;
  })) << worker_->Stdout()
      << worker_->Stderr();

  channel_->Send(new FetraProcessMsg_StopDownload(1));
  // The worker has cleared and cancelled the engine's work once it says so.
  ASSERT_TRUE(launcher_.RunUntil([&] {
    return worker_->Stdout().find("CancelDownloadTask\n") != std::string::npos;
  })) << worker_->Stdout()
      << worker_->Stderr();
  // Replies already under way when the stop arrived may still come; after
  // them nothing (the engine reports several times a second while it runs).
  launcher_.RunFor(base::TimeDelta::FromMilliseconds(1500));
  size_t settled = launcher_.replies.size();
  // The engine stopped too: its partial file no longer grows.
  fs::path partial = dir_.path() / "temp_download/patch1.0.1.rz2.part";
  std::error_code ec;
  uintmax_t partial_size = fs::file_size(partial, ec);
  launcher_.RunFor(base::TimeDelta::FromMilliseconds(1500));
  EXPECT_EQ(settled, launcher_.replies.size());
  EXPECT_EQ(partial_size, fs::file_size(partial, ec));
  EXPECT_FALSE(launcher_.HasFinish(1, 0));
  EXPECT_FALSE(launcher_.HasFinish(1, 2));
  EXPECT_FALSE(fs::exists(dir_.path() / "temp_download/patch1.0.1.rz2"));

  channel_.reset();
  EXPECT_EQ(0, worker_->WaitForExit(10))
      << worker_->Stdout() << worker_->Stderr();
  std::string out = worker_->Stdout();
  size_t clear = out.find("ClearDownloadTask1\n");
  size_t cancel = out.find("CancelDownloadTask\n");
  EXPECT_NE(std::string::npos, clear);
  EXPECT_NE(std::string::npos, cancel);
  EXPECT_LT(clear, cancel);
}

TEST_F(FetraWorkerTest, SecondStartWhileDownloading) {
  server_.SetRules(R"({"/cdn/patch1.0.1.rz2": {"rate": 200000}})");
  StartWorker();
  StartDownload(1, 2, {"1.0.1"});
  ASSERT_TRUE(launcher_.RunUntil([&] {
    return std::any_of(launcher_.replies.begin(), launcher_.replies.end(),
                       [](const Reply& r) {
                         return IsOutput(r, 0, u"__DOWNLOAD_REQUEST_START__");
                       });
  })) << worker_->Stdout()
      << worker_->Stderr();

  StartDownload(2, 5, {});
  // Both requests complete: the first is not cancelled; every later reply,
  // the first request's included, goes to the new task.
  ASSERT_TRUE(launcher_.RunUntil([&] {
    return std::count_if(launcher_.replies.begin(), launcher_.replies.end(),
                         [](const Reply& r) {
                           return r.type ==
                                      FetraProcessHostMsg_FinishInfo::ID &&
                                  r.output.code == 0;
                         }) == 2;
  })) << worker_->Stdout()
      << worker_->Stderr();
  EXPECT_EQ(patch_data_[0],
            ReadFileOrEmpty(dir_.path() / "temp_download/patch1.0.1.rz2"));
  EXPECT_EQ(mini_data_,
            ReadFileOrEmpty(dir_.path() / "temp_download/pc/qvmini-2.0.7.7z"));
  // From the new task's version report on, every reply is the new task's.
  auto first_new =
      std::find_if(launcher_.replies.begin(), launcher_.replies.end(),
                   [](const Reply& r) { return r.routing_id == 2; });
  ASSERT_NE(launcher_.replies.end(), first_new);
  EXPECT_TRUE(IsOutput(*first_new, 3, u"2.0.7"));
  for (auto it = first_new; it != launcher_.replies.end(); ++it)
    EXPECT_EQ(2, it->routing_id);
  EXPECT_FALSE(launcher_.HasFinish(1, 0));
}

// A patch of many small files in several folders: each file's completion
// reaches the launcher once, before the whole request's, and each file's line
// is in the worker's log.
TEST_F(FetraWorkerTest, EveryFileOfAManyFilePatchIsReportedOnce) {
  constexpr int kFiles = 300;
  std::string list;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    std::string name =
        "many/d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".bin";
    std::string data = RandomBytes(100 + i, 1000 + i);
    server_.AddFile("cdn/" + name, data);
    list += "<File name=\"" + name + "\" size=\"" +
            std::to_string(data.size()) + "\" md5=\"" + Md5Hex(data) + "\"/>";
    names.push_back(name);
  }
  server_.AddFile(
      "slorn/patch1.0.3.rz2.data",
      ServerList("http://" + server_.host() + "/cdn/", "/1.0.3.slorn.list"));
  server_.AddFile("slorn/1.0.3.slorn.list",
                  Gzip("<R><Exist>" + list + "</Exist></R>"));
  StartWorker();
  StartDownload(1, 2, {"1.0.3"});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(1, 0); },
                                 base::TimeDelta::FromSeconds(60)))
      << worker_->Stdout() << worker_->Stderr();

  std::vector<Reply> replies = RepliesOf(1);
  ASSERT_EQ(FetraProcessHostMsg_FinishInfo::ID, replies.back().type);
  EXPECT_EQ(0, replies.back().output.code);
  std::map<std::u16string, int> done;
  for (const Reply& r : replies) {
    if (r.type == FetraProcessHostMsg_FinishInfo::ID && r.output.code != 0)
      ++done[r.output.text];
  }
  ASSERT_EQ(static_cast<size_t>(kFiles), done.size());
  for (const std::string& name : names) {
    EXPECT_EQ(1, done[std::u16string(name.begin(), name.end())]) << name;
  }

  channel_.reset();
  EXPECT_EQ(0, worker_->WaitForExit(10));
  std::string out = worker_->Stdout();
  for (const std::string& name : names) {
    EXPECT_THAT(out, testing::HasSubstr(
                         "[FetraDownloadCallback] onFinish: " + name + "\n"));
  }
}

TEST_F(FetraWorkerTest, UnreadableStartSendsNothing) {
  StartWorker();
  // A start message whose payload stops short.
  auto* bad = new IPC::Message(IPC::kControlRoutingId,
                               FetraProcessMsg_StartDownLoad::ID,
                               IPC::Message::PRIORITY_NORMAL);
  bad->WriteInt(1);
  channel_->Send(bad);
  launcher_.RunFor(base::TimeDelta::FromMilliseconds(1500));
  EXPECT_TRUE(launcher_.replies.empty());
  EXPECT_FALSE(launcher_.channel_error);
  channel_.reset();
  EXPECT_EQ(0, worker_->WaitForExit(10));
}

// Lists that give nothing to download are failed downloads whose text names
// the list's host and the reason, said within the fetch limits; the worker
// takes the next start as usual.
TEST_F(FetraWorkerTest, ListsThatGiveNothingAreFailedDownloads) {
  suite_test::TestServer untrusted(
      suite_test::TestServer::Scheme::kHttpsUntrusted);
  ASSERT_TRUE(untrusted.Start());
  const struct {
    std::string host;
    std::string mini_list;  // Served when the host is the test's server.
    std::u16string reason;
  } kCases[] = {
      {"127.0.0.1:1", "", u"Couldn't connect to server"},
      {untrusted.host(), "",
       u"SSL peer certificate or SSH remote key was not OK"},
      {server_.host(), "nothing to fetch\n", u"列表中没有安装包"},
  };
  const std::string settings = ReadFileOrEmpty(dir_.path() / "settings.ini");
  int32_t id = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    std::string changed = settings;
    for (const char* key : {"miniVersionHost=", "patchHost="}) {
      const std::string from = std::string(key) + server_.host();
      changed.replace(changed.find(from), from.size(), key + c.host);
    }
    suite_test::WriteFileOrDie(dir_.path() / "settings.ini", changed);
    if (!c.mini_list.empty())
      server_.AddFile("game_notice/minipkg_version", c.mini_list);
    launcher_.replies.clear();
    launcher_.connected = false;
    StartWorker();
    const std::u16string said = u"下载列表不可用 " +
                                std::u16string(c.host.begin(), c.host.end()) +
                                u"：";
    StartDownload(++id, 5, {});
    ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(id, 1); },
                                   base::TimeDelta::FromSeconds(60)))
        << worker_->Stdout() << worker_->Stderr();
    std::vector<Reply> replies = RepliesOf(id);
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ(said + c.reason, replies[0].output.text);

    if (c.mini_list.empty()) {
      StartDownload(++id, 2, {"1.0.1", "1.0.2"});
      ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(id, 1); },
                                     base::TimeDelta::FromSeconds(60)))
          << worker_->Stdout() << worker_->Stderr();
      replies = RepliesOf(id);
      ASSERT_EQ(1u, replies.size());
      EXPECT_EQ(said + c.reason, replies[0].output.text);
    }
    EXPECT_THAT(worker_->Stderr(),
                testing::HasSubstr("[FetraDownloadNormalTask] no download: "));
    channel_.reset();
    EXPECT_EQ(0, worker_->WaitForExit(10));
  }
}

// A list answered with an error status is a failed download named by the
// status, also when the body is a list: nothing is downloaded. A patch set
// whose first version has no lists stops there; so does a missing JSON list.
TEST_F(FetraWorkerTest, ErrorStatusListsAreFailedDownloads) {
  server_.SetRules(R"({"/game_notice/minipkg_version": {"status": 404,
      "body": "2.0.7 pc/qvmini-2.0.7.7z 300000 00 x\n"}})");
  StartWorker();
  const std::string host = server_.host();
  const std::u16string said =
      u"下载列表不可用 " + std::u16string(host.begin(), host.end()) + u"：";
  StartDownload(1, 5, {});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(1, 1); }))
      << worker_->Stdout() << worker_->Stderr();
  std::vector<Reply> replies = RepliesOf(1);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(said + u"HTTP 404", replies[0].output.text);

  StartDownload(2, 2, {"9.9.9", "1.0.1"});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(2, 1); }))
      << worker_->Stdout() << worker_->Stderr();
  replies = RepliesOf(2);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(said + u"HTTP 404", replies[0].output.text);
  for (const std::string& line : server_.Requests()) {
    EXPECT_EQ(std::string::npos, line.find("qvmini")) << line;
    EXPECT_EQ(std::string::npos, line.find("1.0.1")) << line;
  }

  // The full-version JSON list that is not there.
  server_.AddFile("mordane_full_version.json", R"({"version":"6.0.0"})");
  StartDownload(3, 6, {});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(3, 1); }))
      << worker_->Stdout() << worker_->Stderr();
  replies = RepliesOf(3);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(said + u"HTTP 404", replies[0].output.text);
  channel_.reset();
  EXPECT_EQ(0, worker_->WaitForExit(10));
}

// A stop sent while the worker fetches a list (from a server that does not
// answer) ends the fetch at once, well within the 30 s list bound: the task
// says nothing more, fetches no further list of its patch set, and the
// worker takes the next start.
TEST_F(FetraWorkerTest, StopEndsTheListFetch) {
  const std::string first_list = "/slorn///patch1.0.1.rz2.data";
  server_.SetRules(R"({"/game_notice/minipkg_version": {"hold": true},
                      ")" +
                   first_list + R"(": {"hold": true}})");
  StartWorker();
  auto requested = [&](const std::string& path) {
    auto requests = server_.Requests();
    return std::find(requests.begin(), requests.end(), "GET " + path + " ") !=
           requests.end();
  };
  auto stopped_lines = [&] {
    const std::string err = worker_->Stderr();
    const std::string line =
        "[FetraDownloadNormalTask] stopped while fetching the lists\n";
    size_t n = 0;
    for (size_t at = err.find(line); at != std::string::npos;
         at = err.find(line, at + 1))
      ++n;
    return n;
  };
  const struct {
    int32_t id;
    int32_t type;
    std::vector<std::string> versions;
    std::string held;
  } kCases[] = {
      {1, 5, {}, "/game_notice/minipkg_version"},
      {2, 2, {"1.0.1", "1.0.2"}, first_list},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.held);
    StartDownload(c.id, c.type, c.versions);
    ASSERT_TRUE(launcher_.RunUntil([&] { return requested(c.held); }))
        << worker_->Stderr();
    const size_t before = stopped_lines();
    channel_->Send(new FetraProcessMsg_StopDownload(c.id));
    EXPECT_TRUE(launcher_.RunUntil([&] { return stopped_lines() > before; },
                                   base::TimeDelta::FromSeconds(5)))
        << worker_->Stderr();
  }
  EXPECT_FALSE(requested("/slorn///patch1.0.2.rz2.data"));

  // Served again, the next start downloads as usual.
  server_.SetRules("{}");
  StartDownload(3, 5, {});
  ASSERT_TRUE(launcher_.RunUntil([&] { return launcher_.HasFinish(3, 0); }))
      << worker_->Stdout() << worker_->Stderr();
  EXPECT_TRUE(RepliesOf(1).empty());
  EXPECT_TRUE(RepliesOf(2).empty());
  channel_.reset();
  EXPECT_EQ(0, worker_->WaitForExit(10));
}

// A settings.ini that is there but cannot be used ends the worker at once
// with code 1 and its reason, before any server is asked: a FIFO whose
// writer is gone and a link to an endless device, each of which would
// otherwise keep the worker waiting or reading for ever.
TEST(FetraWorkerSettingsTest, UnusableSettingsFileEndsTheWorker) {
  suite_test::ScopedTempDir dir;
  suite_test::LayOutLauncherDir(dir.path(), "[fetra]\nlistHost=x\n");
  const fs::path settings = dir.path() / "settings.ini";
  const std::string text = "[fetra]\nlistHost=127.0.0.1:1\n";
  int fifo_reader = -1;
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"FIFO holding settings",
       [&] {
         ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
         // The pipe keeps the text while this end is open.
         fifo_reader = open(settings.c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(fifo_reader, 0);
         int writer = open(settings.c_str(), O_WRONLY | O_NONBLOCK);
         ASSERT_GE(writer, 0);
         ASSERT_EQ(write(writer, text.data(), text.size()),
                   static_cast<ssize_t>(text.size()));
         close(writer);
       }},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", settings); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(settings);
    c.make();
    suite_test::ProgramOptions options;
    options.stderr_file = dir.path() / "stderr.txt";
    suite_test::ChildProgram worker({(dir.path() / "QVFetra.exe").string()},
                                    options);
    ASSERT_TRUE(worker.started());
    EXPECT_EQ(worker.WaitForExit(std::chrono::seconds(30)), 1);
    EXPECT_NE(suite_test::ReadFileOrEmpty(dir.path() / "stderr.txt")
                  .find("settings.ini cannot be used: " + settings.string()),
              std::string::npos);
    if (fifo_reader >= 0)
      close(fifo_reader);
    fifo_reader = -1;
  }
}

}  // namespace
