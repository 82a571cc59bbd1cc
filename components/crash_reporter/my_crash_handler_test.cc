#include "components/crash_reporter/my_crash_handler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/bind.h"
#include "base/location.h"
#include "base/threading/thread.h"

namespace {

namespace fs = std::filesystem;

int g_callback_fd = -1;

void OnCrash() {
  static const char kText[] = "crash callback\n";
  (void)!write(g_callback_fd, kText, sizeof(kText) - 1);
}

void OnPostUpload(const char* file_name, int code) {
  std::string line = "post " + std::to_string(code) + " " + file_name + "\n";
  (void)!write(g_callback_fd, line.data(), line.size());
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CrashHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("crash_handler_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Recurses until the stack is gone; volatile so no call is folded away.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char pad[1024];
  pad[0] = static_cast<char>(depth);
  if (pad[0] == 0 && depth < 0)
    return 0;
  return Recurse(depth + 1) + pad[0];
}

// Value of `sig` for a stack overflow on a thread other than the one that
// started the handler.
constexpr int kOverflowOnThread = -1;

// The child loads the library with dir_ as current directory, sets it up,
// then crashes with `sig` (or by a bad write for SIGSEGV, or by a stack
// overflow on a thread of the base kit for kOverflowOnThread).
int CrashInChild(const fs::path& dir, int sig, const fs::path& callback_log) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0)
      _exit(101);
    void* library = dlopen(SUITE_BIN_DIR "/Bugsnare_PC3.dll", RTLD_NOW);
    if (!library)
      _exit(102);
    auto get_instance = reinterpret_cast<MyCrashHandler* (*)()>(
        dlsym(library, MY_CRASH_HANDLER_GET_INSTANCE_SYMBOL));
    if (!get_instance)
      _exit(103);
    MyCrashHandler* handler = get_instance();
    if (chdir("/") != 0)  // reports still go beside the loading directory
      _exit(104);
    g_callback_fd = open(callback_log.c_str(), O_WRONLY | O_CREAT, 0600);
    handler->setParam("os_type", "windesktop");
    handler->setParam("project", "qv2");
    handler->setParam("appkey", "00112233445566778899aabbccddeeff");
    handler->setCrashCallback(OnCrash);
    handler->setPostUploadCallback(OnPostUpload);
    if (!handler->start())
      _exit(105);
    handler->setCustomParam("pansuite", "True");
    if (sig == kOverflowOnThread) {
      base::Thread thread("Overflow");
      if (!thread.Start())
        _exit(108);
      thread.task_runner()->PostTask(FROM_HERE,
                                     base::BindOnce([] { Recurse(0); }));
      sleep(30);
      _exit(109);
    }
    if (sig == SIGSEGV) {
      // A real access fault: a write to a page that allows no access (a
      // null store would be undefined behaviour the compiler may rewrite).
      void* page =
          mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (page == MAP_FAILED)
        _exit(107);
      *static_cast<volatile int*>(page) = 1;
    }
    raise(sig);
    _exit(106);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    return -WEXITSTATUS(status);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST_F(CrashHandlerTest, WritesReportAndEndsWithTheSignal) {
  struct Case {
    int sig;
    int report_sig;
    const char* name;
  } cases[] = {
      {SIGSEGV, SIGSEGV, "SIGSEGV"},
      {SIGABRT, SIGABRT, "SIGABRT"},
      {SIGFPE, SIGFPE, "SIGFPE"},
      // Every thread has a signal stack of its own, so an overflow on a
      // thread other than the one that started the handler is reported.
      {kOverflowOnThread, SIGSEGV, "SIGSEGV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "crashes");
    fs::path log = dir_ / "callbacks.log";
    fs::remove(log);
    ASSERT_EQ(c.report_sig, CrashInChild(dir_, c.sig, log));

    ASSERT_TRUE(fs::is_directory(dir_ / "crashes"));
    fs::path report;
    for (const auto& entry : fs::directory_iterator(dir_ / "crashes"))
      report = entry.path();
    ASSERT_FALSE(report.empty());
    std::string text = ReadAll(report);
    EXPECT_NE(
        std::string::npos,
        text.find("signal: " + std::to_string(c.report_sig) + " " + c.name));
    EXPECT_NE(std::string::npos, text.find("os_type=windesktop\n"));
    EXPECT_NE(std::string::npos, text.find("project=qv2\n"));
    EXPECT_NE(std::string::npos, text.find("pansuite=True\n"));
    size_t backtrace = text.find("[backtrace]\n");
    ASSERT_NE(std::string::npos, backtrace);
    EXPECT_NE(std::string::npos, text.find("[0x", backtrace));
    // The application key is a credential: never in the report.
    EXPECT_EQ(std::string::npos, text.find("00112233445566778899"));

    EXPECT_EQ("crash callback\npost 0 " + report.string() + "\n", ReadAll(log));
  }
}

}  // namespace
