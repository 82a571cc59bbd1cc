// Opening web addresses through the desktop's default handler: a recording
// handler for http and https is installed under a private XDG_DATA_DIRS and
// XDG_CONFIG_HOME before the desktop's handler database is first read.

#include "platform/shell_execute.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "tests/support/test_server.h"

namespace {

// The handler is installed once for the suite, so the tests share dir_ and one opened.log, and the
// line counts that Opened waits for add up across tests.
class ShellOpenTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new suite_test::ScopedTempDir;
    const std::filesystem::path root = dir_->path();
    // The handler's Exec line appends its first argument, the address given for %u, to opened.log
    // as one line per opening; mimeapps.list makes it the default for both web schemes.
    suite_test::WriteFileOrDie(
        root / "data/applications/recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Recorder\n"
        "Exec=/bin/sh -c 'echo \"$1\" >> " +
            (root / "opened.log").string() +
            "' sh %u\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    suite_test::WriteFileOrDie(
        root / "config/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
        "x-scheme-handler/https=recorder.desktop\n");
    // All four XDG folders point into the temporary folder, so the handler lookup sees only the
    // files written above.
    setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data_home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
  }

  // The handler runs apart from the caller, so this polls opened.log every 50 ms until it holds
  // `lines` lines, for at most 200 tries (about 10 s), then returns whatever text is there; a
  // timeout shows as a failed comparison.
  std::string Opened(size_t lines) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
      text = suite_test::ReadFileOrEmpty(dir_->path() / "opened.log");
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >=
          lines)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return text;
  }

  static suite_test::ScopedTempDir* dir_;
};

suite_test::ScopedTempDir* ShellOpenTest::dir_ = nullptr;

TEST_F(ShellOpenTest, WebAddressesReachTheDefaultHandler) {
  EXPECT_TRUE(platform::ShellExecuteOpenUrl(
      "https://www.veldra3.example/news/1001.html"));
  EXPECT_EQ(Opened(1), "https://www.veldra3.example/news/1001.html\n");
  EXPECT_TRUE(platform::ShellExecuteOpenUrl("http://www.veldra3.example/"));
  EXPECT_EQ(Opened(2),
            "https://www.veldra3.example/news/1001.html\n"
            "http://www.veldra3.example/\n");
}

// Local files, script and mail schemes, a bare path and the empty string must all be refused.
TEST_F(ShellOpenTest, OtherAddressesAreRefused) {
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)",
                              "mailto:a@b.example", "/usr/bin/xterm", ""}) {
    EXPECT_FALSE(platform::ShellExecuteOpenUrl(address)) << address;
  }
}

}  // namespace
