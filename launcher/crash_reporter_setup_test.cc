/*
 * Tests InitCrashReporter in two ways. Its false results leave the current directory as it was. A
 * real crash in a forked child produces the callbacks' stdout lines and a report with the set
 * parameters, the custom ones and where the crashing task was posted.
 */
#include "launcher/crash_reporter_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/bind.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "platform/settings.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;

// Tries first with no library at all, then with a file of that name that dlopen rejects; after
// both the current directory is unchanged.
TEST(CrashReporterSetupTest, MissingLibrary) {
  suite_test::ScopedTempDir dir;
  base::FilePath before;
  base::GetCurrentDirectory(&before);
  EXPECT_FALSE(InitCrashReporter(dir.path().string()));
  // A file that is not a loadable library.
  suite_test::WriteFileOrDie(dir.path() / "Bugsnare_PC3.dll", "not a library");
  EXPECT_FALSE(InitCrashReporter(dir.path().string()));
  base::FilePath after;
  base::GetCurrentDirectory(&after);
  EXPECT_EQ(before.value(), after.value());
}

TEST(CrashReporterSetupTest, ReportsACrash) {
  suite_test::ScopedTempDir dir;
  fs::copy_file(fs::path(SUITE_BIN_DIR) / "Bugsnare_PC3.dll",
                dir.path() / "Bugsnare_PC3.dll");
  suite_test::WriteFileOrDie(
      dir.path() / "settings.ini",
      "[crash]\nappkey=feedfacefeedfacefeedfacefeedface\n");
  fs::path out = dir.path() / "stdout.txt";

  // The child crashes alone; its stdout goes to a file so the parent can read what the callbacks
  // wrote.
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    platform::SetSettingsFileForTesting(
        base::FilePath((dir.path() / "settings.ini").string()));
    // Exit codes 1, 2 and 3 tell apart a failed setup, a directory not given back and a task that
    // did not crash.
    if (!InitCrashReporter(dir.path().string()))
      _exit(1);
    // The current directory was given back after loading.
    base::FilePath current;
    base::GetCurrentDirectory(&current);
    if (current.value() == dir.path().string())
      _exit(2);
    // The crash happens inside a posted task.
    base::MessageLoop loop;
    loop.task_runner()->PostTask(FROM_HERE, base::BindOnce([] { abort(); }));
    base::RunLoop().Run();
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The child must die of SIGABRT from the aborting task, not exit.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGABRT, WTERMSIG(status));

  // The last entry of the crashes directory is taken as the report.
  fs::path report;
  for (const auto& entry : fs::directory_iterator(dir.path() / "crashes"))
    report = entry.path();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ("crashCallBack\nuser postCallBack  code = 0 filename = " +
                report.string() + "\n",
            suite_test::ReadFileOrEmpty(out));

  std::string text = suite_test::ReadFileOrEmpty(report);
  // The parameters appear in the order InitCrashReporter sets them, with the key shown only as
  // set.
  EXPECT_NE(std::string::npos, text.find("[parameters]\n"
                                         "os_type=windesktop\n"
                                         "project=qv2\n"
                                         "urs=unknown\n"
                                         "server_name=unknown\n"
                                         "uid=unknown\n"
                                         "username=unknown\n"
                                         "error_type=WINDOWS_NATIVE_ERROR\n"
                                         "appkey=(set)\n"
                                         "engine_version=rz230915\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("[custom parameters]\npansuite=True\n"));
  // Where the crashing task was posted from.
  EXPECT_NE(std::string::npos, text.find("\ntask_posted_from=TestBody@"
                                         "crash_reporter_setup_test.cc:"))
      << text;
  // The key's own text must not reach the report.
  EXPECT_EQ(std::string::npos, text.find("feedface"));
}

}  // namespace
