/*
 * Exercises MainDlgLogic through RecordingView, which records every change the logic makes to the
 * window, and through an event sink that collects (msg, detail) pairs in order. SetUp points
 * XDG_DATA_HOME at a temporary folder and clears the archive switch, so the default directory and
 * the archive path come from each test. Tests that install mount a tmpfs to meet the 70 GiB rule
 * and skip when mounting is refused. The install rules' texts and thresholds are checked on their
 * own first.
 */
#include "installer/setup/main_dlg_logic.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/command_line.h"
#include "base/path_service.h"
#include "installer/setup/install_rules.h"
#include "pansuite/utils/archive_test_util.h"
#include "platform/disk_info.h"
#include "tests/support/test_server.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using installer_test::Entry;

// Expected when the chosen drive has room but is not a solid-state disk, as the tmpfs is.
constexpr char kRotatingDiskTip[] =
    "（在机械硬盘上可能安装较慢，请您耐心等待...）";
constexpr char kInstallFailed[] = "安装失败（请尝试右键使用管理员启动）";

using Events = std::vector<std::pair<std::string, std::string>>;

// Records what the logic does to the window. `focused` stands for the
// edit having the focus: setting its text then runs the path check again,
// as the edit's change notification does.
class RecordingView : public MainDlgView {
 public:
  std::string GetPathText() override { return path; }
  // With `focused` set, this re-enters OnPathChanged, so a check that rewrites the path runs a
  // second check on the new text.
  void SetPathText(const std::string& text) override {
    path = text;
    if (focused && logic)
      logic->OnPathChanged();
  }
  void SetWarningTip(const std::string& text) override {
    warning = text;
    ++warning_sets;
  }
  void SetFreeSpaceText(const std::string& text) override {
    free_space = text;
    ++free_space_sets;
  }
  void SetNeedSpaceText(const std::string& text) override { need = text; }
  bool IsEulaChecked() override { return eula; }
  void SetEulaChecked(bool checked) override { eula = checked; }
  void ShowInstallingView(bool on) override { views.push_back(on); }
  void ShowStartButton() override { start_shown = true; }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
  }
  void DestroyWindow() override { destroyed = true; }

  MainDlgLogic* logic = nullptr;
  bool focused = false;
  std::string path, warning, free_space, need;
  int warning_sets = 0, free_space_sets = 0;
  bool eula = false, start_shown = false, destroyed = false;
  std::vector<bool> views;
  std::vector<std::string> messages;
};

class MainDlgLogicTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("XDG_DATA_HOME");
    if (old)
      saved_data_home_ = old;
    // The default install directory is built under this folder, so Init's text points into the
    // test's temporary tree.
    setenv("XDG_DATA_HOME", (root_.path() / "data").string().c_str(), 1);
    fs::create_directories(root_.path() / "data");
    // An empty switch value falls back to the archive beside the executable, the same as no switch
    // at all.
    SetArchiveSwitch("");
    view_.logic = &logic_;
  }
  void TearDown() override {
    // A lazy detach succeeds even while something still holds the mount, and it must happen before
    // `root_` removes the folder beneath it.
    if (mounted_)
      umount2(drive_.c_str(), MNT_DETACH);
    if (saved_data_home_)
      setenv("XDG_DATA_HOME", saved_data_home_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    // Clears the switches so the next test's Init starts from an empty command line.
    base::CommandLine::Reset();
  }

  void SetArchiveSwitch(const std::string& archive) {
    base::CommandLine::Reset();
    std::string arg = "--install-archive=" + archive;
    const char* argv[] = {"setup.exe", arg.c_str()};
    base::CommandLine::Init(2, argv);
  }

  // A program archive whose launcher.exe records how it was started.
  fs::path MakeArchive() {
    fs::path archive = root_.path() / "corvell-qv.7z";
    std::string script =
        "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.txt\"\n";
    // The launcher is a shell script with mode 0755 that writes its arguments, with echo's
    // trailing newline, into started.txt beside itself.
    EXPECT_TRUE(installer_test::Make7zWithEntries(
        archive, {{"plugins/", Entry::Kind::kDirectory, ""},
                  {"plugins/ffmpeg/ffmpeg.dll", Entry::Kind::kFile, "ff"},
                  {"launcher.exe", Entry::Kind::kFile, script, 0755}}));
    return archive;
  }

  std::string Dir(const std::string& name) {
    // The trailing slash matches the form the path text takes after a folder is chosen.
    return (drive_ / name).string() + "/";
  }

  // A drive with room for an installation (the rule wants 70 GiB free): a
  // tmpfs of 100 GiB, which takes no memory for room left unused. False
  // when it cannot be mounted (that needs root; CI runs as root).
  bool MountDrive() {
    drive_ = root_.path() / "drive";
    fs::create_directories(drive_);
    // 100g is the size the free-space text later shows as 100G. The mount is remembered so that
    // TearDown undoes it.
    mounted_ = mount("tmpfs", drive_.c_str(), "tmpfs", 0, "size=100g") == 0;
    return mounted_;
  }

  suite_test::ScopedTempDir root_;
  fs::path drive_;
  bool mounted_ = false;
  std::optional<std::string> saved_data_home_;
  RecordingView view_;
  Events events_;
  // Declared after `view_` and `events_`, so both exist when the logic is built and are still
  // there when it is destroyed first.
  MainDlgLogic logic_{
      &view_, [this](const std::string& msg, const std::string& detail) {
        events_.emplace_back(msg, detail);
      }};
};

TEST(InstallRulesTest, TextsAndRules) {
  EXPECT_EQ("可用空间：0G", FreeSpaceText(-1));
  // Sizes are shown truncated to whole GiB, so 1073741823 bytes, one byte short of 1 GiB, reads
  // 0G.
  EXPECT_EQ("可用空间：0G", FreeSpaceText(1073741823));
  EXPECT_EQ("可用空间：70G", FreeSpaceText(kRequiredFreeSpace));
  EXPECT_EQ("可用空间：69G", FreeSpaceText(kRequiredFreeSpace - 1));
  EXPECT_EQ("所需空间：70G", NeedSpaceText());

  // 75161927680 bytes is 70 × 1073741824, so the rule is met exactly and one byte less fails. A
  // size of -1 also passes, though its text reads 0G.
  EXPECT_TRUE(IsFreeSpaceEnough(75161927680));
  EXPECT_FALSE(IsFreeSpaceEnough(75161927679));
  EXPECT_TRUE(IsFreeSpaceEnough(-1));
  EXPECT_FALSE(IsFreeSpaceEnough(0));

  EXPECT_TRUE(IsAbsoluteInstallPath("/games"));
  EXPECT_FALSE(IsAbsoluteInstallPath("games/qv"));
  EXPECT_FALSE(IsAbsoluteInstallPath(""));
  // Only slash-rooted paths count as absolute; a drive-letter form does not.
  EXPECT_FALSE(IsAbsoluteInstallPath("D:\\games"));
  EXPECT_TRUE(IsDriveRoot("/"));
  // A root such as "/proc/" counts, as the tmpfs mount directory does in the exact-70-GiB test,
  // while a folder inside it does not.
  EXPECT_TRUE(IsDriveRoot("/proc/"));
  EXPECT_FALSE(IsDriveRoot("/proc/self"));
  EXPECT_EQ("/Corvell/qv3/", DriveRootInstallPath("/"));
  EXPECT_EQ("/mnt/games/Corvell/qv3/", DriveRootInstallPath("/mnt/games"));
}

TEST_F(MainDlgLogicTest, ArchivePathFromTheSwitch) {
  base::FilePath exe_dir;
  base::PathService::Get(base::DIR_EXE, &exe_dir);
  EXPECT_EQ(exe_dir.Append("corvell-qv.7z"), GetInstallArchivePath());
  SetArchiveSwitch("/srv/archive one.7z");
  EXPECT_EQ(base::FilePath("/srv/archive one.7z"), GetInstallArchivePath());
  base::CommandLine::Reset();
  const char* argv[] = {"setup.exe"};
  base::CommandLine::Init(1, argv);
  EXPECT_EQ(exe_dir.Append("corvell-qv.7z"), GetInstallArchivePath());
}

TEST_F(MainDlgLogicTest, InitShowsTheDefaultDirectory) {
  logic_.Init();
  EXPECT_EQ((root_.path() / "data").string() + "/Corvell/qv/", view_.path);
  EXPECT_EQ(FreeSpaceText(platform::GetDiskFreeSpace(
                base::FilePath((root_.path() / "data").string()))),
            view_.free_space);
  EXPECT_EQ("所需空间：70G", view_.need);
  // Not focused: no path check ran.
  EXPECT_EQ(0, view_.warning_sets);
}

TEST_F(MainDlgLogicTest, InstallChecks) {
  // Without the agreement only its message, nothing else examined.
  view_.path = "not absolute";
  // Without the agreement, only its message is shown: no space query, no event and no look at the
  // path.
  logic_.OnInstall();
  EXPECT_EQ(std::vector<std::string>{"请先阅读并认可用户协议"}, view_.messages);
  EXPECT_EQ(0, view_.free_space_sets);
  EXPECT_TRUE(events_.empty());

  view_.eula = true;
  view_.messages.clear();
  logic_.OnInstall();
  EXPECT_EQ(std::vector<std::string>{"请重新选择有效的安装路径"},
            view_.messages);
  EXPECT_TRUE(events_.empty());

  if (!MountDrive())
    GTEST_SKIP() << "the install steps need a drive with 70 GiB free, made "
                    "as a tmpfs mount, which needs root (CI runs as root)";

  // A missing archive: two boxes, three events in order, the form again.
  SetArchiveSwitch((root_.path() / "missing.7z").string());
  view_.messages.clear();
  view_.path = Dir("install");
  // The installing view is shown before the archive is missed, and the form returns afterwards,
  // hence the views true then false.
  logic_.OnInstall();
  EXPECT_EQ((std::vector<std::string>{"获取安装文件失败", kInstallFailed}),
            view_.messages);
  EXPECT_EQ((Events{{"progress", "0"},
                    {"failed", "Failed to obtain the installation file"},
                    {"failed", "installation failed"}}),
            events_);
  EXPECT_EQ((std::vector<bool>{true, false}), view_.views);
  EXPECT_FALSE(view_.destroyed);

  // The install directory exists as a file: nothing is created and the
  // extraction fails.
  SetArchiveSwitch(MakeArchive().string());
  suite_test::WriteFileOrDie(drive_ / "taken", "file");
  view_.path = (drive_ / "taken").string();
  view_.messages.clear();
  events_.clear();
  logic_.OnInstall();
  EXPECT_EQ(std::vector<std::string>{kInstallFailed}, view_.messages);
  EXPECT_EQ((Events{{"progress", "0"}, {"failed", "installation failed"}}),
            events_);
  // The file in the way keeps its content, so the failed extraction wrote nothing over it.
  EXPECT_EQ("file", suite_test::ReadFileOrEmpty(drive_ / "taken"));

  // A parent that is a file: the directory cannot be created.
  view_.path = (drive_ / "taken/below").string();
  view_.messages.clear();
  events_.clear();
  logic_.OnInstall();
  // The creation failure's code appears unchanged in both the box and the event.
  EXPECT_EQ((std::vector<std::string>{"创建安装目录失败：-9", kInstallFailed}),
            view_.messages);
  EXPECT_EQ(
      (Events{{"progress", "0"},
              {"failed", "Failed to create the installation directory:-9"},
              {"failed", "installation failed"}}),
      events_);
}

TEST_F(MainDlgLogicTest, SuccessfulInstallStartsTheLauncherAndCloses) {
  if (!MountDrive())
    GTEST_SKIP() << "installing needs a drive with 70 GiB free, made as a "
                    "tmpfs mount, which needs root (CI runs as root)";
  SetArchiveSwitch(MakeArchive().string());
  view_.eula = true;
  view_.path = Dir("games/qv");
  logic_.OnInstall();
  // gtest evaluates the streamed text only when the expectation fails, so front() is read only
  // from a non-empty list.
  EXPECT_TRUE(view_.messages.empty()) << view_.messages.front();
  EXPECT_EQ((Events{{"progress", "0"}, {"progress", "100"}}), events_);
  EXPECT_TRUE(view_.start_shown);
  EXPECT_TRUE(view_.destroyed);
  // A single entry means the form view never returns after success.
  EXPECT_EQ((std::vector<bool>{true}), view_.views);
  EXPECT_EQ("ff", suite_test::ReadFileOrEmpty(
                      drive_ / "games/qv/plugins/ffmpeg/ffmpeg.dll"));
  // The launcher is started, not waited for.
  const fs::path started = drive_ / "games/qv/started.txt";
  // Polls for at most 250 × 20 ms, five seconds, since the logic does not wait for the launcher.
  for (int i = 0; i < 250 && suite_test::ReadFileOrEmpty(started).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ("--auto_start_download\n", suite_test::ReadFileOrEmpty(started));
}

TEST_F(MainDlgLogicTest, PathCheckWhileTyping) {
  // Init sets the path while `focused` is false, so no path check runs and the warning stays
  // untouched.
  logic_.Init();  // the default path is put in without the focus
  EXPECT_EQ(0, view_.warning_sets);
  view_.focused = true;

  // A drive with room that is no solid-state disk: the slow-install tip.
  if (MountDrive()) {
    view_.path = Dir("qv");
    // The first check on a new drive queries it: 100G free from the tmpfs size, plus the
    // slow-install tip.
    logic_.OnPathChanged();
    EXPECT_EQ(kRotatingDiskTip, view_.warning);
    EXPECT_EQ("可用空间：100G", view_.free_space);
  }

  // Another file system: its free space and warning, once.
  const std::string other = "/dev/shm";
  // The drive-change logic is only visible if the two paths report different drive ids.
  ASSERT_NE(platform::GetDriveId(base::FilePath(drive_.string())),
            platform::GetDriveId(base::FilePath(other)));
  view_.path = other + "/qv";
  logic_.OnPathChanged();
  EXPECT_EQ(FreeSpaceText(platform::GetDiskFreeSpace(base::FilePath(other))),
            view_.free_space);
  int free_sets = view_.free_space_sets;
  int warning_sets = view_.warning_sets;
  view_.path = other + "/qv/deeper";
  // The drive is the same as the last check's, so neither the free space nor the warning is set
  // again.
  logic_.OnPathChanged();
  EXPECT_EQ(free_sets, view_.free_space_sets);
  EXPECT_EQ(warning_sets, view_.warning_sets);

  // An invalid text forgets the drive: the next path there is examined.
  view_.path = "qv";
  // An invalid text sets its warning and drops the remembered drive without querying any disk.
  logic_.OnPathChanged();
  EXPECT_EQ("（请选择有效的安装路径）", view_.warning);
  view_.path = other + "/qv";
  logic_.OnPathChanged();
  // Exactly one more free-space update: the invalid text added none, and the return to the same
  // drive queried it again.
  EXPECT_EQ(free_sets + 1, view_.free_space_sets);

  // A drive root gets its folder; the check runs again for the new text.
  view_.path = "/";
  // The rewritten text reaches OnPathChanged again through SetPathText, because `focused` is set.
  logic_.OnPathChanged();
  EXPECT_EQ("/Corvell/qv3/", view_.path);
  // The check only rewrites the text; it creates nothing on disk.
  EXPECT_FALSE(fs::exists("/Corvell"));
}

TEST_F(MainDlgLogicTest, FolderPickerAndAgreement) {
  logic_.OnFolderChosen("");
  // An empty answer leaves the path text untouched and shows no box.
  EXPECT_EQ("", view_.path);
  EXPECT_TRUE(view_.messages.empty());
  logic_.OnFolderChosen(root_.path().string());
  EXPECT_EQ(root_.path().string() + "/", view_.path);
  EXPECT_TRUE(view_.messages.empty());

  // Outcomes 1 and 2 tick the box whatever its state before, and 0 clears it.
  struct {
    bool before;
    int outcome;
    bool after;
  } cases[] = {{false, 2, true},
               {true, 0, false},
               {false, 1, true},
               {true, 1, true},
               {false, 0, false}};
  for (const auto& c : cases) {
    view_.eula = c.before;
    logic_.OnAgreementOutcome(c.outcome);
    EXPECT_EQ(c.after, view_.eula) << c.outcome;
  }
}

TEST_F(MainDlgLogicTest, FreeSpaceOfExactly70GiBPasses) {
  const fs::path mount_dir = root_.path() / "drive";
  fs::create_directories(mount_dir);
  // The size is exactly 70 GiB in bytes, so the rule is met only while the file system is empty.
  if (mount("tmpfs", mount_dir.c_str(), "tmpfs", 0, "size=75161927680") != 0)
    GTEST_SKIP() << "mounting a file system needs root (CI runs as root)";
  // This mount bypasses MountDrive and leaves `mounted_` false, so this guard detaches it instead
  // of TearDown.
  struct Unmount {
    fs::path dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{mount_dir};

  // One page used: below the rule (tmpfs counts whole pages).
  suite_test::WriteFileOrDie(mount_dir / "page", std::string(4096, 'p'));
  view_.eula = true;
  view_.path = mount_dir.string();
  logic_.OnInstall();
  // The mount directory is a drive root, so OnInstall first rewrites the path text to the folder
  // inside it before the space check refuses.
  EXPECT_EQ("/Corvell/qv3/",
            view_.path.substr(mount_dir.string().size()));  // a drive root
  EXPECT_EQ(
      std::vector<std::string>{"安装空间小于建议大小，请确保磁盘空间充足"},
      view_.messages);
  EXPECT_EQ("可用空间：69G", view_.free_space);
  EXPECT_TRUE(events_.empty());

  // Exactly 70 GiB free passes.
  fs::remove(mount_dir / "page");
  SetArchiveSwitch(MakeArchive().string());
  view_.messages.clear();
  // Reuses the path rewritten by the first attempt, so the archive unpacks into the folder under
  // the mount.
  logic_.OnInstall();
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ("可用空间：70G", view_.free_space);
  EXPECT_TRUE(fs::exists(mount_dir / "Corvell/qv3/launcher.exe"));
  EXPECT_EQ((Events{{"progress", "0"}, {"progress", "100"}}), events_);
}

}  // namespace
}  // namespace installer
