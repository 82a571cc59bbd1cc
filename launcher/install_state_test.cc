/*
 * Exercises the install functions against a fresh ScopedLauncherDir per test: path derivation, the
 * exact "Finish" marker, the install-state table, the switch that gates the patch request, removal
 * of the temporary folder and desktop shortcut writing. Filesystem state is built with
 * std::filesystem, and results are read back through the public functions or the files themselves.
 */
#include "launcher/install_state.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/strings/utf_string_conversions.h"
#include "launcher/install_paths.h"
#include "launcher/launcher_test_util.h"
#include "launcher/update_config.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallPathsTest, DeriveFromTheExecutable) {
  ScopedLauncherDir launcher;
  std::string dir = launcher.dir().string();
  // ScopedLauncherDir makes <temp>/launcher.exe the running executable, so every path is under the
  // temp folder.
  EXPECT_EQ(dir + "/launcher.exe", GetLauncherExePath().value());
  EXPECT_EQ(dir, GetLauncherDir().value());
  EXPECT_EQ(dir + "/qv3", GetGameRootDir().value());
  EXPECT_EQ(base::UTF8ToUTF16(dir + "/qv3/download"), GetPatchDownloadDir());
  EXPECT_EQ(base::UTF8ToUTF16(dir + "/temp_download"), GetTempDownloadDir());
}

TEST(StateFileTest, ExactlyFinish) {
  ScopedLauncherDir launcher;
  EXPECT_FALSE(IsInstallFinished());
  // A longer old content shows that MarkInstallFinished truncates rather than overwrites in place.
  launcher.Write("state.data", "something longer than six bytes");
  MarkInstallFinished();
  EXPECT_EQ("Finish",
            suite_test::ReadFileOrEmpty(launcher.dir() / "state.data"));
  EXPECT_TRUE(IsInstallFinished());

  // Each variant misses "Finish" by case, by length or by trailing bytes.
  for (const char* text : {"Finish\r\n", "Finish\n", "finish", "FINISH",
                           "Finis", "Finish Finish"}) {
    SCOPED_TRACE(text);
    launcher.Write("state.data", text);
    EXPECT_FALSE(IsInstallFinished());
  }
  // An embedded NUL makes seven bytes, so the length alone decides.
  launcher.Write("state.data", std::string("Finish\0", 7));
  EXPECT_FALSE(IsInstallFinished());
}

TEST(InstallStateTest, Table) {
  ScopedLauncherDir launcher;
  // Each step below adds one requirement, and the state stays 1 until all of them are present.
  EXPECT_EQ(1, GetGameInstallState(4));  // no qv3
  fs::create_directories(launcher.root());
  EXPECT_EQ(1, GetGameInstallState(4));  // no launch.exe
  launcher.Write("qv3/launch.exe", "game");
  EXPECT_EQ(1, GetGameInstallState(4));  // no version
  launcher.Write("qv3/update.ini", "[Setting]\nVersion=01.2\n");
  EXPECT_EQ(1, GetGameInstallState(4));  // invalid version
  launcher.Write("qv3/update.ini", "[Setting]\nVersion=1.02.3\n");
  GetInstalledVersion(true);
  EXPECT_EQ(1, GetGameInstallState(4));  // no state.data
  // "Finish\n" is not the exact marker, so the state is still 1 here.
  launcher.Write("state.data", "Finish\n");
  EXPECT_EQ(1, GetGameInstallState(0));
  MarkInstallFinished();
  // The state comes out the same whichever download type is passed.
  for (int type : {0, 2, 4, 5})
    EXPECT_EQ(3, GetGameInstallState(type));

  // launch.exe may be a folder: only its presence counts.
  fs::remove(launcher.root() / "launch.exe");
  // PathExists accepts a folder as well as a file.
  fs::create_directories(launcher.root() / "launch.exe");
  EXPECT_EQ(3, GetGameInstallState(4));
}

TEST(InstallStateTest, PatchStateNeedsTheSwitch) {
  ScopedLauncherDir launcher;
  launcher.Write("qv3/launch.exe", "game");
  // An address that fails loudly when tried.
  launcher.Write("qv3/update.ini",
                 "[Setting]\nVersion=1.0\nUpdateURL=http://127.0.0.1:1/l\n");
  MarkInstallFinished();
  // Port 1 refuses the connection, so any request shows up as a curl failure on stderr.
  testing::internal::CaptureStderr();
  EXPECT_EQ(3, GetGameInstallState(4));
  // Without open_patch_module no request is made.
  EXPECT_EQ("", testing::internal::GetCapturedStderr());

  // Prefix and case do not matter, and "=0" still counts as the switch being present.
  for (const char* form : {"--open_patch_module", "-OPEN_PATCH_MODULE",
                           "/Open_Patch_Module", "--open_patch_module=0"}) {
    SCOPED_TRACE(form);
    launcher.SetSwitches({form});
    ResetUpdateCachesForTesting();  // a new start: the list is asked again
    testing::internal::CaptureStderr();
    EXPECT_EQ(3, GetGameInstallState(4));  // the list cannot be fetched
    // The logged failure is the proof that the switch led to a request, and a failed fetch gives
    // no pending patches.
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find(
                  "curl_easy_perform() failed: http://127.0.0.1:1/l error:"));
  }
}

TEST(CleanTempDownloadDirTest, RemovesUnlessKept) {
  ScopedLauncherDir launcher;
  EXPECT_TRUE(CleanTempDownloadDir());  // nothing there
  launcher.Write("temp_download/pkg/a.7z.001", "data");
  launcher.Write("temp_download/b.txt", "data");
  fs::path locked = launcher.dir() / "temp_download/pkg";
  // Without write permission on pkg, a non-root delete of its entries fails, which sends the
  // cleanup into its retry path.
  chmod(locked.c_str(), 0500);  // read-only folder
  launcher.SetSwitches({"--not_delete_tempdir"});
  EXPECT_TRUE(CleanTempDownloadDir());
  EXPECT_TRUE(fs::exists(launcher.dir() / "temp_download/pkg/a.7z.001"));
  launcher.SetSwitches({});
  // Without the switch, the retry makes pkg writable and the folder goes.
  EXPECT_TRUE(CleanTempDownloadDir());
  EXPECT_FALSE(fs::exists(launcher.dir() / "temp_download"));
}

// Runs `body` as an ordinary user: 0 when it returned true, 1 when false,
// 2 when no ordinary user could be taken on. Folder permissions do not stop
// root, so under root `body` runs in a child that owns `dir` and has
// dropped to "nobody".
int RunAsOrdinaryUser(const fs::path& dir, const std::function<bool()>& body) {
  // Without root, permissions already apply, so `body` runs in this process.
  if (geteuid() != 0)
    return body() ? 0 : 1;
  // The identity change happens in a child, so the test process stays root for later tests.
  pid_t pid = fork();
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    // `dir` is chowned while still root. Groups are dropped before setuid, because after setuid
    // the process can no longer change them.
    if (chown(dir.c_str(), kNobody, kNobody) != 0 ||
        setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
        setuid(kNobody) != 0) {
      // _exit keeps the child from running the parent's exit handlers or flushing copied buffers.
      _exit(2);
    }
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal counts as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

TEST(CleanTempDownloadDirTest, ReadOnlyFoldersAndLinksOut) {
  ScopedLauncherDir launcher;
  fs::path dir = launcher.dir();
  fs::path outside = dir / "outside";
  int result = RunAsOrdinaryUser(dir, [&] {
    fs::create_directories(outside / "locked");
    fs::create_directories(dir / "temp_download/pkg");
    suite_test::WriteFileOrDie(dir / "temp_download/pkg/a.7z.001", "data");
    suite_test::WriteFileOrDie(outside / "locked/keep.txt", "keep");
    // The link sits inside a read-only folder and points at a read-only folder outside; only the
    // link may be touched.
    fs::create_directory_symlink(outside, dir / "temp_download/pkg/link");
    chmod((outside / "locked").c_str(), 0500);
    chmod((dir / "temp_download/pkg").c_str(), 0500);
    return CleanTempDownloadDir();
  });
  if (result == 2)
    GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(0, result);
  EXPECT_FALSE(fs::exists(dir / "temp_download"));
  // The link went; what it pointed to kept its content and its mode.
  EXPECT_EQ("keep", suite_test::ReadFileOrEmpty(outside / "locked/keep.txt"));
  // An unchanged 0500 shows that the link's target was never chmodded.
  EXPECT_EQ(fs::perms(0500),
            fs::status(outside / "locked").permissions() & fs::perms::all);
}

TEST(DesktopShortcutTest, WritesAndReplaces) {
  ScopedLauncherDir launcher;
  const char* old_home = getenv("HOME");
  std::string saved = old_home ? old_home : "";
  // HOME is pointed at the temp folder and XDG_CONFIG_HOME is removed, so the desktop folder
  // resolves inside the temp folder.
  setenv("HOME", launcher.dir().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  // The desktop folder must exist, or no shortcut is written.
  fs::create_directories(launcher.dir() / "Desktop");

  // A space and non-ASCII characters in the target must survive inside the quoted Exec value.
  CreateDesktopShortcut(u"/opt/游戏 dir/launcher.exe");
  fs::path link = launcher.dir() / "Desktop/Veldra3.desktop";
  std::string text = suite_test::ReadFileOrEmpty(link);
  EXPECT_NE(std::string::npos, text.find("[Desktop Entry]\n"));
  EXPECT_NE(std::string::npos, text.find("Name=Veldra3\n"));
  EXPECT_NE(std::string::npos,
            text.find("Exec=\"/opt/游戏 dir/launcher.exe\"\n"));

  // A second call replaces the file, so the first target must be gone.
  CreateDesktopShortcut(u"/x/qv3/launch.exe");
  text = suite_test::ReadFileOrEmpty(link);
  EXPECT_NE(std::string::npos, text.find("Exec=\"/x/qv3/launch.exe\"\n"));
  EXPECT_EQ(std::string::npos, text.find("launcher.exe"));
  EXPECT_TRUE((fs::status(link).permissions() & fs::perms::owner_exec) !=
              fs::perms::none);

  // Quoted as an argument, then escaped as a desktop-entry string; field
  // codes stay literal.
  CreateDesktopShortcut(u"/x/a$b%f\"c\\d/launch.exe");
  text = suite_test::ReadFileOrEmpty(link);
  EXPECT_NE(std::string::npos,
            text.find("Exec=\"/x/a\\\\$b%%f\\\\\"c\\\\\\\\d/launch.exe\"\n"))
      << text;

  if (old_home)
    setenv("HOME", saved.c_str(), 1);
}

}  // namespace
