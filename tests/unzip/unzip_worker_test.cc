// QVUnZip.exe as the launcher sees it: the real worker in a laid-out
// launcher directory, real 7z archives made with 7zz, and this test on the
// server end of the real channel.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/bind.h"
#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "components/archive/archive_test_util.h"
#include "fetra/src/content/common/worker_messages.h"
#include "gtest/gtest.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_channel_proxy.h"
#include "ipc/ipc_listener.h"
#include "ipc/ipc_message.h"
#include "tests/support/run_loop_until.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;
using archive_test::Make7z;
using archive_test::MakeSampleTree;
using archive_test::ReadTree;

const char16_t kNoLibraryText[] = u"解压失败，7za.dll不存在";
const char16_t kIncompleteText[] = u"解压失败，文件不全，请重新下载。";
const char16_t kDamagedText[] = u"解压失败，安装包已损坏，请重新下载。";

constexpr base::TimeDelta kWait = base::TimeDelta::FromSeconds(20);

// One reply of the worker.
struct Reply {
  uint32_t type = 0;
  int32_t routing_id = 0;
  float progress = 0;
  int32_t code = 0;
  std::u16string text;
};

// The launcher's end of one worker process.
class FakeLauncher : public IPC::Listener {
 public:
  FakeLauncher(const fs::path& launcher_dir,
               base::scoped_refptr<base::SingleThreadTaskRunner> io_runner) {
    const std::string id = IPC::Channel::GenerateVerifiedChannelID();
    channel_ = IPC::ChannelProxy::Create(id, IPC::Channel::MODE_SERVER, this,
                                         io_runner);
    base::CommandLine command(
        base::FilePath((launcher_dir / "QVUnZip.exe").string()));
    command.AppendSwitchASCII("channel", id);
    base::LaunchOptions options;
    options.current_directory = base::FilePath(launcher_dir.string());
    process_ = base::LaunchProcess(command, options);
  }

  ~FakeLauncher() override {
    CloseChannel();
    if (process_.IsValid()) {
      int code = 0;
      if (!process_.WaitForExitWithTimeout(kWait, &code))
        process_.Terminate(9, true);
    }
  }

  bool launched() const { return process_.IsValid(); }
  base::ProcessId pid() const { return process_.Pid(); }
  const std::vector<Reply>& replies() const { return replies_; }
  bool channel_error() const { return channel_error_; }
  bool connected() const { return connected_; }
  void CloseChannel() { channel_.reset(); }

  void StartUnZip(int32_t routing_id,
                  const fs::path& source,
                  const fs::path& output) {
    UnZipParams params;
    params.routing_id = routing_id;
    params.source_dir = base::UTF8ToUTF16(source.string());
    params.output_dir = base::UTF8ToUTF16(output.string());
    channel_->Send(new UnZipProcessMsg_StartUnZip(params));
  }
  void Send(IPC::Message* message) { channel_->Send(message); }

  // Runs the loop until `done` holds or the wait is over.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    return suite_test::RunLoopUntil(done, kWait,
                                    base::TimeDelta::FromMilliseconds(20));
  }

  // Waits for the worker to end; its exit code, or -1.
  int WaitForExit() {
    int code = -1;
    if (!process_.WaitForExitWithTimeout(kWait, &code))
      return -1;
    process_ = base::Process();
    return code;
  }

  // The replies so far, one per line, for failure messages.
  std::string Dump() const {
    std::string out;
    for (const Reply& r : replies_) {
      out += std::to_string(r.routing_id) + " " + std::to_string(r.type) +
             " p=" + std::to_string(r.progress) +
             " c=" + std::to_string(r.code) + " " + base::UTF16ToUTF8(r.text) +
             "\n";
    }
    if (channel_error_)
      out += "the channel to the worker is broken\n";
    return out;
  }

  // Done: a progress of at least 1 or an output with code 1 for `id`.
  bool Finished(int32_t id) const {
    return std::any_of(replies_.begin(), replies_.end(), [id](const Reply& r) {
      return r.routing_id == id &&
             ((r.type == UnZipProcessHostMsg_ProgressInfo::ID &&
               r.progress >= 1.0f) ||
              (r.type == UnZipProcessHostMsg_OutputInfo::ID && r.code == 1));
    });
  }

  std::vector<Reply> Of(int32_t id, uint32_t type) const {
    std::vector<Reply> out;
    for (const Reply& r : replies_) {
      if (r.routing_id == id && r.type == type)
        out.push_back(r);
    }
    return out;
  }

  // IPC::Listener:
  bool OnMessageReceived(const IPC::Message& message) override {
    Reply reply;
    reply.type = message.type();
    reply.routing_id = message.routing_id();
    using content::DispatchWorkerMessage;
    auto output = [&](const FetraOutputInfo& info) {
      reply.code = info.code;
      reply.text = info.text;
    };
    const bool known =
        DispatchWorkerMessage<UnZipProcessHostMsg_ProgressInfo>(
            message, [&](float progress) { reply.progress = progress; }) ||
        DispatchWorkerMessage<UnZipProcessHostMsg_OutputInfo>(message,
                                                              output) ||
        DispatchWorkerMessage<UnZipProcessHostMsg_FinishInfo>(message, output);
    if (!known) {
      ADD_FAILURE() << "unexpected message type " << std::hex << message.type();
    }
    EXPECT_FALSE(message.dispatch_error());
    replies_.push_back(reply);
    return true;
  }
  void OnChannelConnected(int32_t peer_pid) override { connected_ = true; }
  void OnChannelError() override { channel_error_ = true; }

 private:
  std::unique_ptr<IPC::ChannelProxy> channel_;
  base::Process process_;
  std::vector<Reply> replies_;
  bool channel_error_ = false;
  bool connected_ = false;
};

class UnzipWorkerTest : public testing::Test {
 public:
  UnzipWorkerTest() : io_thread_("launcher_io") {
    io_thread_.StartWithOptions(
        base::Thread::Options(base::MessageLoop::TYPE_IO, 0));
    suite_test::LayOutLauncherDir(launcher_dir(), "");
    fs::create_directories(source_dir());
  }

  fs::path launcher_dir() const { return temp_.path() / "launcher"; }
  fs::path source_dir() const { return launcher_dir() / "temp_download"; }
  fs::path output_dir() const { return temp_.path() / "game"; }
  fs::path package_src() const { return temp_.path() / "package"; }

  std::unique_ptr<FakeLauncher> StartWorker() {
    auto launcher = std::make_unique<FakeLauncher>(launcher_dir(),
                                                   io_thread_.task_runner());
    EXPECT_TRUE(launcher->launched());
    return launcher;
  }

  // Makes the sample package in source_dir() as `name` with `switches`.
  void MakePackage(const std::string& name,
                   const std::vector<std::string>& switches) {
    if (!fs::exists(package_src()))
      MakeSampleTree(package_src());
    ASSERT_TRUE(Make7z(source_dir() / name, package_src(), switches));
  }

  base::MessageLoop main_loop_;
  suite_test::ScopedTempDir temp_;
  base::Thread io_thread_;
};

// The progress replies of a successful job rise below 1 and end with one
// 1.0001, the last progress sent.
void ExpectProgressSequence(const std::vector<Reply>& progress) {
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().progress, 1.0001f);
  for (size_t i = 0; i + 1 < progress.size(); ++i) {
    EXPECT_LE(progress[i].progress, 0.99f);
    EXPECT_GE(progress[i].progress, 0.0f);
    if (i > 0) {
      EXPECT_LE(progress[i - 1].progress, progress[i].progress);
    }
  }
}

TEST_F(UnzipWorkerTest, VolumeSetUnpacksAndExeFilesAreCleaned) {
  // Enough data for progress replies before the end.
  MakeSampleTree(package_src());
  std::string blob;
  for (int i = 0; blob.size() < 3u << 20; ++i)
    blob += std::to_string(i * 2654435761u) + "\n";
  suite_test::WriteFileOrDie(package_src() / "data" / "blob.bin", blob);
  MakePackage("game.7z", {"-mx1", "-ms=on", "-v200k"});
  ASSERT_TRUE(fs::exists(source_dir() / "game.7z.003"));
  for (const char* name : {"setup.exe", "exe", "tool.EXE", "sub/inner.exe"})
    suite_test::WriteFileOrDie(source_dir() / name, "x");
  // A stale file of the game is replaced.
  suite_test::WriteFileOrDie(output_dir() / "readme.txt", "old old old");

  auto launcher = StartWorker();
  launcher->StartUnZip(1, source_dir(), output_dir());
  ASSERT_TRUE(launcher->RunUntil([&] { return launcher->Finished(1); }))
      << launcher->Dump();

  EXPECT_EQ(ReadTree(output_dir()), ReadTree(package_src()));
  EXPECT_FALSE(fs::exists(source_dir() / "setup.exe"));
  EXPECT_FALSE(fs::exists(source_dir() / "exe"));
  EXPECT_TRUE(fs::exists(source_dir() / "tool.EXE"));
  EXPECT_TRUE(fs::exists(source_dir() / "sub" / "inner.exe"));

  ExpectProgressSequence(launcher->Of(1, UnZipProcessHostMsg_ProgressInfo::ID));
  // A volume set has no stem: no output reply at all.
  EXPECT_TRUE(launcher->Of(1, UnZipProcessHostMsg_OutputInfo::ID).empty());
  std::vector<std::u16string> names;
  for (const Reply& r : launcher->Of(1, UnZipProcessHostMsg_FinishInfo::ID)) {
    EXPECT_EQ(r.code, 0);
    names.push_back(r.text);
  }
  for (const char16_t* name :
       {u"数据/中文文件名.txt", u"data/empty.bin", u"empty_dir", u"空目录"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
  }
  for (const Reply& r : launcher->replies())
    EXPECT_EQ(r.routing_id, 1);

  // The worker ends with exit code 0 on the shutdown message.
  launcher->Send(new ChildProcessMsg_Shutdown());
  EXPECT_EQ(launcher->WaitForExit(), 0);
}

TEST_F(UnzipWorkerTest, SingleArchiveReportsItsStemAfterCompletion) {
  MakePackage("pkg.7z", {"-t7z", "-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA",
                         "-mb0s0:1", "-mb0s1:2", "-mb0s2:3"});
  auto launcher = StartWorker();
  launcher->StartUnZip(7, source_dir(), output_dir());
  ASSERT_TRUE(launcher->RunUntil([&] {
    return launcher->Finished(7) &&
           !launcher->Of(7, UnZipProcessHostMsg_OutputInfo::ID).empty();
  })) << launcher->Dump();
  EXPECT_EQ(ReadTree(output_dir()), ReadTree(package_src()));
  ExpectProgressSequence(launcher->Of(7, UnZipProcessHostMsg_ProgressInfo::ID));
  // The stem follows the completing progress reply, and only it.
  const std::vector<Reply>& all = launcher->replies();
  auto last_progress =
      std::find_if(all.rbegin(), all.rend(), [](const Reply& r) {
        return r.type == UnZipProcessHostMsg_ProgressInfo::ID;
      });
  ASSERT_NE(last_progress, all.rend());
  ASSERT_NE(last_progress, all.rbegin());
  const Reply& after = *(last_progress - 1);
  EXPECT_EQ(after.type, UnZipProcessHostMsg_OutputInfo::ID);
  EXPECT_EQ(after.code, 2);
  EXPECT_EQ(after.text, u"pkg");
  EXPECT_EQ(launcher->Of(7, UnZipProcessHostMsg_OutputInfo::ID).size(), 1u);
}

// Each failure sends output code 1 with its text and no completion; the
// worker stays up and unpacks the next good package.
TEST_F(UnzipWorkerTest, FailuresReportCodeOneAndTheWorkerStaysUp) {
  struct Case {
    const char* name;
    void (*prepare)(UnzipWorkerTest* test);
    const char16_t* text;
    bool any_progress;  // the failure may come after some progress
  } cases[] = {
      {"empty source", [](UnzipWorkerTest*) {}, kIncompleteText, false},
      {"upper-case extension",
       [](UnzipWorkerTest* t) { t->MakePackage("a.7Z", {"-mx1"}); },
       kIncompleteText, false},
      {"damaged archive",
       [](UnzipWorkerTest* t) {
         t->MakePackage("pkg.7z", {"-mx1", "-ms=on"});
         const fs::path archive = t->source_dir() / "pkg.7z";
         archive_test::FlipByte(archive, fs::file_size(archive) / 3);
       },
       kDamagedText, true},
      {"missing middle volume",
       [](UnzipWorkerTest* t) {
         t->MakePackage("game.7z", {"-mx0", "-v100k"});
         fs::remove(t->source_dir() / "game.7z.002");
       },
       kIncompleteText, false},
      {"missing last volume",
       [](UnzipWorkerTest* t) {
         t->MakePackage("game.7z", {"-mx0", "-v100k"});
         ASSERT_TRUE(fs::exists(t->source_dir() / "game.7z.003"));
         int last = 3;
         while (fs::exists(t->source_dir() /
                           ("game.7z.00" + std::to_string(last + 1)))) {
           ++last;
         }
         fs::remove(t->source_dir() / ("game.7z.00" + std::to_string(last)));
       },
       kIncompleteText, false},
      {"damaged headers",
       [](UnzipWorkerTest* t) {
         // A stored stream in a folder, and an empty item list.
         ASSERT_TRUE(archive_test::Write7zWithHeader(
             t->source_dir() / "pkg.7z",
             std::string("\x01\x04\x06\x00\x01\x09\x05\x00\x07\x0B\x01"
                         "\x00\x01\x01\x00\x0C\x05\x00\x00\x05\x00\x00\x00",
                         23),
             "hello", false));
       },
       kDamagedText, false},
      {"no 7za.dll",
       [](UnzipWorkerTest* t) {
         t->MakePackage("pkg.7z", {"-mx1"});
         fs::remove(t->launcher_dir() / "7za.dll");
       },
       kNoLibraryText, false},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(source_dir());
    fs::remove_all(output_dir());
    fs::create_directories(source_dir());
    suite_test::LayOutLauncherDir(launcher_dir(), "");
    c.prepare(this);

    auto launcher = StartWorker();
    // An unreadable start message makes no task and no reply.
    launcher->Send(new IPC::Message(IPC::kControlRoutingId,
                                    UnZipProcessMsg_StartUnZip::ID,
                                    IPC::Message::PRIORITY_NORMAL));
    launcher->StartUnZip(id, source_dir(), output_dir());
    ASSERT_TRUE(launcher->RunUntil([&] { return launcher->Finished(id); }))
        << launcher->Dump();
    std::vector<Reply> outputs =
        launcher->Of(id, UnZipProcessHostMsg_OutputInfo::ID);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].code, 1);
    EXPECT_EQ(outputs[0].text, c.text);
    if (!c.any_progress) {
      EXPECT_TRUE(
          launcher->Of(id, UnZipProcessHostMsg_ProgressInfo::ID).empty());
    }
    for (const Reply& r :
         launcher->Of(id, UnZipProcessHostMsg_ProgressInfo::ID))
      EXPECT_LT(r.progress, 1.0f);

    // Same process, a good package now.
    fs::remove_all(source_dir());
    suite_test::LayOutLauncherDir(launcher_dir(), "");
    fs::create_directories(source_dir());
    MakePackage("pkg.7z", {"-mx1"});
    launcher->StartUnZip(id + 1, source_dir(), output_dir());
    // Complete, then the stem.
    ASSERT_TRUE(launcher->RunUntil([&] {
      return launcher->Finished(id + 1) &&
             !launcher->Of(id + 1, UnZipProcessHostMsg_OutputInfo::ID).empty();
    })) << launcher->Dump();
    EXPECT_EQ(launcher->Of(id + 1, UnZipProcessHostMsg_OutputInfo::ID)[0].code,
              2);
    EXPECT_EQ(ReadTree(output_dir()), ReadTree(package_src()));
    EXPECT_FALSE(launcher->channel_error());
    id += 2;
  }
}

// An item stored without a name has no place in the game folder and no
// packer writes one: the worker refuses the package as damaged before it
// writes anything, as setup does.
TEST_F(UnzipWorkerTest, NamelessItemIsRefusedBeforeAnythingIsWritten) {
  suite_test::WriteFileOrDie(package_src() / "named.txt", "named");
  suite_test::WriteFileOrDie(temp_.path() / "data", "nameless");
  ASSERT_TRUE(Make7z(source_dir() / "pkg.7z", package_src(), {"-mx1"}));
  ASSERT_EQ(suite_test::RunProgram(
                {"sh", "-c", "7zz u pkg.7z -si -bso0 -bsp0 < ../../data"}, 60,
                source_dir()),
            0);
  auto launcher = StartWorker();
  launcher->StartUnZip(3, source_dir(), output_dir());
  ASSERT_TRUE(launcher->RunUntil([&] { return launcher->Finished(3); }))
      << launcher->Dump();
  std::vector<Reply> outputs =
      launcher->Of(3, UnZipProcessHostMsg_OutputInfo::ID);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].code, 1);
  EXPECT_EQ(outputs[0].text, kDamagedText);
  EXPECT_TRUE(launcher->Of(3, UnZipProcessHostMsg_ProgressInfo::ID).empty());
  EXPECT_FALSE(fs::exists(output_dir() / "named.txt"));
  launcher->Send(new ChildProcessMsg_Shutdown());
  EXPECT_EQ(launcher->WaitForExit(), 0);
}

// What 7zz makes unpacks as 7zz unpacks it: an item stored from a pipe
// (the FIFO type; written as a plain file with its data), and a program
// packed with PPMd behind the x86 filter.
TEST_F(UnzipWorkerTest, ArchivesThat7zzMakesUnpackAs7zzUnpacksThem) {
  const fs::path made = temp_.path() / "made";
  fs::create_directories(made);
  fs::path stdin_archive, ppmd_archive;
  ASSERT_TRUE(archive_test::WriteStdinItemArchive(made, &stdin_archive));
  ASSERT_TRUE(archive_test::WritePpmdProgramArchive(made, &ppmd_archive));
  auto launcher = StartWorker();
  int32_t id = 40;
  for (const fs::path& archive : {stdin_archive, ppmd_archive}) {
    SCOPED_TRACE(archive.filename().string());
    const fs::path reference =
        temp_.path() / ("reference" + std::to_string(id));
    ASSERT_TRUE(archive_test::Extract7zz(archive, reference));
    fs::remove_all(source_dir());
    fs::remove_all(output_dir());
    fs::create_directories(source_dir());
    fs::copy_file(archive, source_dir() / "pkg.7z");
    launcher->StartUnZip(id, source_dir(), output_dir());
    ASSERT_TRUE(launcher->RunUntil([&] {
      return launcher->Finished(id) &&
             !launcher->Of(id, UnZipProcessHostMsg_OutputInfo::ID).empty();
    })) << launcher->Dump();
    std::vector<Reply> outputs =
        launcher->Of(id, UnZipProcessHostMsg_OutputInfo::ID);
    ASSERT_EQ(outputs.size(), 1u) << launcher->Dump();
    EXPECT_EQ(outputs[0].code, 2) << launcher->Dump();
    // Compared whole, not printed: the program is megabytes.
    const auto tree = ReadTree(output_dir());
    EXPECT_TRUE(tree == ReadTree(reference));
    EXPECT_FALSE(tree.empty());
    ++id;
  }
}

// Packed headers padded to pass the bound of unpacked to packed bytes are
// refused as damaged at once by a worker whose address space may grow by
// only 100 MiB over the most it took for a small package; it stays up.
TEST_F(UnzipWorkerTest, HeaderBombsAreRefusedWithinAMemoryLimit) {
  const fs::path bomb_dir = temp_.path() / "bombs";
  fs::create_directories(bomb_dir);
  const std::vector<archive_test::HeaderBomb> bombs =
      archive_test::WriteHeaderBombs(bomb_dir);
  ASSERT_FALSE(bombs.empty());
  suite_test::WriteFileOrDie(package_src() / "small.txt", "small");
  ASSERT_TRUE(Make7z(source_dir() / "pkg.7z", package_src(), {"-mx0"}));
  auto launcher = StartWorker();
  launcher->StartUnZip(19, source_dir(), output_dir());
  ASSERT_TRUE(launcher->RunUntil([&] { return launcher->Finished(19); }))
      << launcher->Dump();
  for (const Reply& r : launcher->Of(19, UnZipProcessHostMsg_OutputInfo::ID))
    ASSERT_NE(r.code, 1) << launcher->Dump();
  // The most address space the worker has taken so far (with the library
  // loaded and a job running), in KiB.
  size_t peak_kib = 0;
  std::ifstream status("/proc/" + std::to_string(launcher->pid()) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0)
      peak_kib = std::stoul(line.substr(7));
  }
  ASSERT_GT(peak_kib, 0u);
  const rlim_t limit = static_cast<rlim_t>(peak_kib) * 1024 + (100u << 20);
  const struct rlimit rlimit = {limit, limit};
  ASSERT_EQ(prlimit(launcher->pid(), RLIMIT_AS, &rlimit, nullptr), 0);
  fs::remove_all(output_dir());
  int32_t id = 20;
  for (const archive_test::HeaderBomb& bomb : bombs) {
    SCOPED_TRACE(bomb.label);
    fs::remove_all(source_dir());
    fs::create_directories(source_dir());
    fs::copy_file(bomb.path, source_dir() / "pkg.7z");
    launcher->StartUnZip(id, source_dir(), output_dir());
    ASSERT_TRUE(launcher->RunUntil([&] { return launcher->Finished(id); }))
        << launcher->Dump();
    std::vector<Reply> outputs =
        launcher->Of(id, UnZipProcessHostMsg_OutputInfo::ID);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].text, kDamagedText);
    EXPECT_FALSE(fs::exists(output_dir()) && !fs::is_empty(output_dir()));
    ++id;
  }
  EXPECT_FALSE(launcher->channel_error());
  launcher->Send(new ChildProcessMsg_Shutdown());
  EXPECT_EQ(launcher->WaitForExit(), 0);
}

// A second start while the first job runs: both jobs run to the end, each
// reporting under its own routing id.
TEST_F(UnzipWorkerTest, NewStartReplacesTheRunningTask) {
  MakePackage("pkg.7z", {"-mx1"});
  const fs::path second_source = temp_.path() / "second";
  fs::create_directories(second_source);
  ASSERT_TRUE(Make7z(second_source / "other.7z", package_src(), {"-mx3"}));

  auto launcher = StartWorker();
  launcher->StartUnZip(1, source_dir(), output_dir());
  launcher->StartUnZip(2, second_source, temp_.path() / "game2");
  ASSERT_TRUE(launcher->RunUntil([&] {
    return launcher->Finished(1) && launcher->Finished(2);
  })) << launcher->Dump();
  ExpectProgressSequence(launcher->Of(1, UnZipProcessHostMsg_ProgressInfo::ID));
  ExpectProgressSequence(launcher->Of(2, UnZipProcessHostMsg_ProgressInfo::ID));
  EXPECT_EQ(ReadTree(output_dir()), ReadTree(package_src()));
  EXPECT_EQ(ReadTree(temp_.path() / "game2"), ReadTree(package_src()));
}

// When the launcher goes away the worker ends by itself with exit code 0.
TEST_F(UnzipWorkerTest, ClosedChannelEndsTheWorker) {
  auto launcher = StartWorker();
  ASSERT_TRUE(launcher->RunUntil([&] { return launcher->connected(); }))
      << launcher->Dump();
  launcher->CloseChannel();
  EXPECT_EQ(launcher->WaitForExit(), 0);
}

}  // namespace
