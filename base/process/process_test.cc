/*
 * Tests LaunchProcess, Process and the termination status helpers against real children. Each
 * child is a small shell script written into a fresh temporary directory. The tests cover exit
 * codes and statuses, Terminate with requested codes and shared records, program lookup,
 * arguments, working directory, stream redirection and a launch that cannot get a pidfd.
 */
#include "base/process/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/process/kill.h"
#include "base/process/launch.h"
#include "base/process/process_handle.h"
#include "base/time/time.h"

namespace base {
namespace {

class ProcessTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.CreateUniqueTempDir()); }

  FilePath dir() const { return temp_.GetPath(); }

  // Writes an executable shell script into the temp dir.
  FilePath WriteScript(const std::string& name, const std::string& body) {
    FilePath path = dir().Append(name);
    // The shebang line is prepended and a trailing newline appended. Mode 0755 lets IsRunnableFile
    // accept the script.
    EXPECT_TRUE(WriteFile(path, "#!/bin/sh\n" + body + "\n"));
    chmod(path.value().c_str(), 0755);
    return path;
  }

  Process Launch(const FilePath& program) {
    // Default options: no PATH search and no waiting.
    return LaunchProcess(CommandLine(program), LaunchOptions());
  }

  ScopedTempDir temp_;
};

// Every case writes over the same case.sh. This works because each child is waited for before the
// next case writes the file.
TEST_F(ProcessTest, ExitCodesAndStatus) {
  const struct {
    const char* body;
    int exit_code;
    TerminationStatus status;
  } kCases[] = {
      {"exit 0", 0, TERMINATION_STATUS_NORMAL_TERMINATION},
      {"exit 1", 1, TERMINATION_STATUS_PROCESS_WAS_KILLED},
      {"exit 7", 7, TERMINATION_STATUS_PROCESS_CRASHED},
      {"ulimit -c 0; kill -SEGV $$", 128 + SIGSEGV,
       TERMINATION_STATUS_PROCESS_CRASHED},
      {"kill -TERM $$", 1, TERMINATION_STATUS_PROCESS_WAS_KILLED},
      {"kill -INT $$; exit 5", static_cast<int>(0xC000013A),
       TERMINATION_STATUS_PROCESS_WAS_KILLED},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    Process process = Launch(WriteScript("case.sh", c.body));
    ASSERT_TRUE(process.IsValid());
    // The sentinel shows whether the wait wrote a code at all.
    int code = -12345;
    ASSERT_TRUE(
        process.WaitForExitWithTimeout(TimeDelta::FromSeconds(10), &code));
    EXPECT_EQ(c.exit_code, code);
    // The process is already reaped, so this reads the stored code again and must give the same
    // value.
    EXPECT_EQ(c.status, GetTerminationStatus(process, &code));
    EXPECT_EQ(c.exit_code, code);
  }
}

TEST_F(ProcessTest, TerminateReportsRequestedCode) {
  // exec makes sleep replace the shell, so SIGKILL reaches the sleeping process itself.
  Process process = Launch(WriteScript("sleeper.sh", "exec sleep 30"));
  ASSERT_TRUE(process.IsValid());
  int code = 0;
  EXPECT_EQ(TERMINATION_STATUS_STILL_RUNNING,
            GetTerminationStatus(process, &code));
  // A running child reports 258, the wait-timeout code.
  EXPECT_EQ(258, code);
  EXPECT_FALSE(process.WaitForExitWithTimeout(TimeDelta(), &code));

  Process copy = process.Duplicate();
  // The requested code 3 becomes the child's exit code, and wait=true reaps it before returning.
  EXPECT_TRUE(process.Terminate(3, /*wait=*/true));
  // The copy shares the record: it sees the same end, already reaped.
  ASSERT_TRUE(copy.WaitForExitWithTimeout(TimeDelta(), &code));
  EXPECT_EQ(3, code);
  // 3 is not a killed code, so a child terminated with code 3 reads as crashed.
  EXPECT_EQ(TERMINATION_STATUS_PROCESS_CRASHED,
            GetTerminationStatus(copy, &code));
  // An ended process can't be terminated again.
  EXPECT_FALSE(process.Terminate(0, false));

  Process second = Launch(WriteScript("sleeper2.sh", "exec sleep 30"));
  // With a requested 0 the end reads as a normal termination.
  ASSERT_TRUE(second.Terminate(0, /*wait=*/false));
  ASSERT_TRUE(second.WaitForExitWithTimeout(TimeDelta::FromSeconds(10), &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(TERMINATION_STATUS_NORMAL_TERMINATION,
            GetTerminationStatus(second, &code));
}

TEST_F(ProcessTest, BareNameIsFoundBesideTheExecutableOnly) {
  // The script lands in the temporary directory, which is neither the executable's directory nor
  // the current one.
  WriteScript("QVWorker.exe", "exit 9");
  CommandLine cmdline(FilePath("QVWorker.exe"));

  // Not beside the running executable and not in the current directory.
  EXPECT_FALSE(LaunchProcess(cmdline, LaunchOptions()).IsValid());

  // Pointing DIR_EXE at the temporary directory makes the bare name resolve there.
  PathService::Override(DIR_EXE, dir());
  Process process = LaunchProcess(cmdline, LaunchOptions());
  ASSERT_TRUE(process.IsValid());
  int code = 0;
  ASSERT_TRUE(
      process.WaitForExitWithTimeout(TimeDelta::FromSeconds(10), &code));
  EXPECT_EQ(9, code);

  EXPECT_FALSE(
      LaunchProcess(CommandLine(FilePath("Missing.exe")), LaunchOptions())
          .IsValid());
}

TEST_F(ProcessTest, ArgumentsWorkingDirectoryAndWait) {
  // The space in the directory name checks that paths pass through without any shell splitting.
  FilePath work = dir().Append("work dir");
  ASSERT_TRUE(CreateDirectory(work));
  FilePath script =
      WriteScript("args.sh", "pwd > out.txt; echo \"$1|$2\" >> out.txt");
  CommandLine cmdline(script);
  cmdline.AppendArg("two words");
  // argv is handed over directly, so the quote and the space reach the script unchanged.
  cmdline.AppendArg("x\"y");
  LaunchOptions options;
  options.current_directory = work;
  options.wait = true;
  Process process = LaunchProcess(cmdline, options);
  ASSERT_TRUE(process.IsValid());
  int code = -1;
  // wait=true has already reaped the child, so a zero timeout is enough.
  EXPECT_TRUE(process.WaitForExitWithTimeout(TimeDelta(), &code));
  EXPECT_EQ(0, code);
  std::string out;
  ASSERT_TRUE(ReadFileToString(work.Append("out.txt"), &out));
  EXPECT_EQ(work.value() + "\ntwo words|x\"y\n", out);
}

// A bare name is looked up in PATH only when asked; the standard streams go
// where the options send them.
TEST_F(ProcessTest, SearchPathAndRedirectedStreams) {
  CommandLine cmdline(FilePath("sh"));
  cmdline.AppendArg("-c");
  cmdline.AppendArg("echo out; echo err >&2; exit 4");
  // Without search_path, "sh" is only looked for beside the executable and in the current
  // directory, where the test expects no file of that name.
  EXPECT_FALSE(LaunchProcess(cmdline, LaunchOptions()).IsValid());

  const FilePath out_path = dir().Append("out.txt");
  const FilePath err_path = dir().Append("err.txt");
  // O_CLOEXEC does not stop the redirection, because dup2 gives the new descriptor 1 or 2 without
  // close-on-exec.
  const int out_fd = open(out_path.value().c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err_fd = open(err_path.value().c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  LaunchOptions options;
  options.search_path = true;
  options.stdout_fd = out_fd;
  options.stderr_fd = err_fd;
  options.wait = true;
  Process process = LaunchProcess(cmdline, options);
  // The child holds its own copies, so the test closes its descriptors right after launching.
  close(out_fd);
  close(err_fd);
  ASSERT_TRUE(process.IsValid());
  int code = -1;
  EXPECT_TRUE(process.WaitForExitWithTimeout(TimeDelta(), &code));
  EXPECT_EQ(4, code);
  std::string out, err;
  ASSERT_TRUE(ReadFileToString(out_path, &out));
  ASSERT_TRUE(ReadFileToString(err_path, &err));
  EXPECT_EQ("out\n", out);
  EXPECT_EQ("err\n", err);
}

// Launches `script` with every descriptor in use, so the child can be
// started but not given a handle, and ends with 0 when the launch reads as
// failed and no child is left (it was ended and reaped).
[[noreturn]] void LaunchWithoutDescriptorsAndExit(const FilePath& script) {
  rlimit limit;
  // A low descriptor limit lets the loop below use up every free descriptor quickly.
  limit.rlim_cur = limit.rlim_max = 64;
  setrlimit(RLIMIT_NOFILE, &limit);
  while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
  }
  // posix_spawn itself still works, but the pidfd for the child cannot be opened.
  Process process = LaunchProcess(CommandLine(script), LaunchOptions());
  // ECHILD from waitpid(-1) means no child of this process is left, running or unreaped.
  const bool no_child = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
  // _exit ends the process without running exit handlers, and its code is the only result the
  // death test reads.
  _exit(!process.IsValid() && no_child ? 0 : 1);
}

// A child that was started but can't be given a handle counts as not
// started, so it must not be left running unreaped.
TEST_F(ProcessTest, ChildWithoutHandleIsNotLeftRunning) {
  const FilePath script = WriteScript("long.sh", "sleep 30");
  // EXPECT_EXIT runs this in a separate process, so the descriptor limit and the open files never
  // reach the test runner.
  EXPECT_EXIT(LaunchWithoutDescriptorsAndExit(script),
              testing::ExitedWithCode(0), "");
}

TEST(ProcessHandleTest, CurrentProcId) {
  EXPECT_EQ(getpid(), GetCurrentProcId());
}

}  // namespace
}  // namespace base
