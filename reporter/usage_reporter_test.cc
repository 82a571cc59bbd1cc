// The reporter against real collectors on 127.0.0.1: what they receive is
// what the statistics service would receive.

#include "reporter/usage_reporter.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_path.h"
#include "gtest/gtest.h"
#include "platform/settings.h"
#include "platform/system_info/system_info.h"
#include "reporter/report_sender_internal.h"
#include "tests/support/test_server.h"

namespace reporter {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using suite_test::ReadFileOrEmpty;
using suite_test::ScopedTempDir;
using suite_test::TestServer;
using suite_test::WriteFileOrDie;

constexpr auto kWait = std::chrono::seconds(20);

const std::vector<std::string> kMachineKeys = {
    "type",     "source", "project", "t_when", "mac",     "os_info",
    "cpu_info", "cpu_hz", "cpu_num", "ram",    "gpu_info"};

std::vector<std::string> Keys(const ordered_json& record) {
  std::vector<std::string> keys;
  for (const auto& item : record.items())
    keys.push_back(item.key());
  return keys;
}

std::vector<std::string> Concat(std::vector<std::string> a,
                                const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <typename Predicate>
bool WaitUntil(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Points the statistics host at `host` and trusts the local CA.
class ReporterSettings {
 public:
  explicit ReporterSettings(const std::string& host) {
    WriteFileOrDie(
        dir_.path() / "settings.ini",
        "[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
            "\n[reporter]\nstatisticsHost=" + host + "\n");
    platform::SetSettingsFileForTesting(
        base::FilePath((dir_.path() / "settings.ini").string()));
  }
  ~ReporterSettings() { platform::SetSettingsFileForTesting(base::FilePath()); }

 private:
  ScopedTempDir dir_;
};

// Sends everything written to the standard error stream into a file while
// it lives. Report threads write their error lines there.
class StderrCapture {
 public:
  StderrCapture() {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int fd =
        open(file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrCapture() {
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

  // The lines that the reporter writes when a transfer fails.
  std::vector<std::string> ErrorLines() const {
    fflush(stderr);
    std::vector<std::string> lines;
    std::istringstream in(ReadFileOrEmpty(file()));
    // libcurl's verbose lines from other report threads are written in
    // pieces ("* " and then the text), so an error line may follow such a
    // prefix on the same line.
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find("curl_easy_perform() failed: ");
      if (at != std::string::npos)
        lines.push_back(line.substr(at));
    }
    return lines;
  }

 private:
  fs::path file() const { return dir_.path() / "stderr.txt"; }

  ScopedTempDir dir_;
  int saved_ = -1;
};

// A TCP listener on 127.0.0.1 that accepts connections and never answers.
class SilentCollector {
 public:
  SilentCollector() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(
        0, bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    EXPECT_EQ(0, listen(fd_, 16));
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentCollector() {
    CloseConnections();
    close(fd_);
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // Accepts one connection if one arrives within 100 ms.
  void AcceptPending() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 100) == 1)
      connections_.push_back(accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  }
  size_t connection_count() const { return connections_.size(); }
  void CloseConnections() {
    for (int fd : connections_)
      close(fd);
    connections_.clear();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> connections_;
};

// A port on 127.0.0.1 where nothing listens.
// A loopback port that nothing listens on: bound but not listening, so a
// connection is refused, and held for the object's life so that no other
// process (a parallel test's server) can take it meanwhile.
class RefusingPort {
 public:
  RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(
        0, bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

class UsageReporterTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  // Waits for `count` records and returns them parsed, in arrival order.
  std::vector<ordered_json> WaitForRecords(size_t count) {
    EXPECT_TRUE(WaitUntil([&] { return server_.Posts().size() >= count; }))
        << "the collector received " << server_.Posts().size() << " of "
        << count;
    std::vector<ordered_json> records;
    for (const TestServer::Post& post : server_.Posts()) {
      EXPECT_EQ("https", post.scheme);
      EXPECT_EQ("/", post.path);
      ordered_json record = ordered_json::parse(post.body, nullptr, false);
      EXPECT_FALSE(record.is_discarded()) << post.body;
      // The body is the record printed indented with tabs.
      EXPECT_EQ(record.dump(1, '\t'), post.body);
      records.push_back(std::move(record));
    }
    return records;
  }

  TestServer server_;
};

TEST_F(UsageReporterTest, OperationEventCarriesTheMachineDescription) {
  ReporterSettings settings(server_.host());
  EXPECT_EQ(0, ReportOpEvent("new_launcher", "start", ""));

  std::vector<ordered_json> records = WaitForRecords(1);
  ASSERT_EQ(1u, records.size());
  const ordered_json& r = records[0];
  EXPECT_EQ(Concat({"op_code", "msg", "detail"}, kMachineKeys), Keys(r));
  EXPECT_EQ("new_launcher", r["op_code"]);
  EXPECT_EQ("start", r["msg"]);
  EXPECT_EQ("", r["detail"]);
  EXPECT_EQ("qvLumiset", r["type"]);
  EXPECT_EQ("corvell_p1", r["source"]);
  EXPECT_EQ("qv2", r["project"]);

  // The machine members are what the probes tell, with their JSON types.
  const std::string when = r["t_when"];
  EXPECT_EQ(25u, when.size());
  EXPECT_EQ('\n', when.back());
  std::vector<std::string> macs = platform::GetMacAddr();
  EXPECT_EQ(macs.empty() ? "" : macs.front(), r["mac"]);
  EXPECT_EQ(platform::GetOsInfo(), r["os_info"]);
  EXPECT_EQ(platform::GetCpuDesc(), r["cpu_info"]);
  ASSERT_TRUE(r["cpu_hz"].is_number_unsigned());
  EXPECT_EQ(platform::GetCpuMhz(0), r["cpu_hz"]);
  ASSERT_TRUE(r["cpu_num"].is_number_integer());
  EXPECT_EQ(platform::GetCpuCount(), r["cpu_num"]);
  ASSERT_TRUE(r["ram"].is_number_unsigned());
  EXPECT_EQ(platform::GetTotalRamMb(), r["ram"]);
  std::vector<std::string> gpus = platform::GetVideoCardInfo();
  EXPECT_EQ(gpus.empty() ? "" : gpus.front(), r["gpu_info"]);
}

TEST_F(UsageReporterTest, ProgressEventsCarryOnlyFiguresAboveZero) {
  ReporterSettings settings(server_.host());
  const struct {
    const char* op_code;
    int use_time;
    float progress;
    double cur_speed_kb;
    int total_time;
    std::vector<std::string> event_keys;
  } kCases[] = {
      {"all_zero", 0, 0, 0, 0, {"op_code"}},
      {"not_applicable", -1, -1, -1, -1, {"op_code"}},
      {"minibag_download_progress",
       1,
       12.5f,
       2048.5,
       -1,
       {"op_code", "use_time", "progress", "cur_speed_kb"}},
      {"every_figure",
       7,
       100,
       0.25,
       3,
       {"op_code", "use_time", "progress", "cur_speed_kb", "total_time"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(0, ReportProgressEvent(c.op_code, c.use_time, c.progress,
                                     c.cur_speed_kb, c.total_time));
  }

  // Each event has its own thread, so they may arrive in any order.
  std::vector<ordered_json> records = WaitForRecords(std::size(kCases));
  ASSERT_EQ(std::size(kCases), records.size());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.op_code);
    auto it = std::find_if(
        records.begin(), records.end(),
        [&](const ordered_json& r) { return r["op_code"] == c.op_code; });
    ASSERT_NE(records.end(), it);
    EXPECT_EQ(Concat(c.event_keys, kMachineKeys), Keys(*it));
  }
  // The figures keep their values: 12.5 stays 12.5.
  std::string body;
  for (const TestServer::Post& post : server_.Posts()) {
    if (post.body.find("minibag_download_progress") != std::string::npos)
      body = post.body;
  }
  EXPECT_NE(std::string::npos, body.find("\"use_time\": 1,")) << body;
  EXPECT_NE(std::string::npos, body.find("\"progress\": 12.5,")) << body;
  EXPECT_NE(std::string::npos, body.find("\"cur_speed_kb\": 2048.5,")) << body;
}

TEST_F(UsageReporterTest, XpSystemsPostOverPlainHttp) {
  MachineDescription machine = GatherMachineDescription();

  // "XP" without the blanks around it is not the old system.
  machine.os_info = "Microsoft Windows XPerience 64-Bit ";
  {
    ReporterSettings settings(server_.host());
    PostReportWithMachine({kReportType, {{"op_code", "a"}}, 10}, machine);
  }
  std::vector<TestServer::Post> posts = server_.Posts();
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ("https", posts[0].scheme);

  TestServer plain(TestServer::Scheme::kHttp);
  ASSERT_TRUE(plain.Start());
  machine.os_info = "Microsoft Windows XP Personal 32-Bit Service Pack 3";
  {
    ReporterSettings settings(plain.host());
    PostReportWithMachine({kReportType, {{"op_code", "b"}}, 10}, machine);
  }
  posts = plain.Posts();
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ("http", posts[0].scheme);
  ordered_json record = ordered_json::parse(posts[0].body);
  EXPECT_EQ(machine.os_info, record["os_info"]);
}

TEST_F(UsageReporterTest, MachineWithoutAdaptersSendsEmptyTexts) {
  ReporterSettings settings(server_.host());
  MachineDescription machine = GatherMachineDescription();
  machine.mac_addresses.clear();
  machine.video_cards.clear();
  machine.cpu_mhz = 0;
  PostReportWithMachine({kReportType, {{"op_code", "x"}}, 10}, machine);

  std::vector<ordered_json> records = WaitForRecords(1);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("", records[0]["mac"]);
  EXPECT_EQ("", records[0]["gpu_info"]);
  EXPECT_EQ(0, records[0]["cpu_hz"]);
  EXPECT_EQ(Concat({"op_code"}, kMachineKeys), Keys(records[0]));
}

TEST(UsageReporterFailureTest, UnreachableEndpointGivesOneErrorLinePerEvent) {
  RefusingPort refusing;
  ReporterSettings settings("127.0.0.1:" + std::to_string(refusing.port()));
  StderrCapture capture;
  EXPECT_EQ(0, ReportOpEvent("new_launcher", "start", ""));
  EXPECT_EQ(0, ReportProgressEvent("minibag_install_start", -1, -1, -1, -1));

  EXPECT_TRUE(WaitUntil([&] { return capture.ErrorLines().size() >= 2; }));
  // Give a late duplicate the chance to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> lines = capture.ErrorLines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("curl_easy_perform() failed: " +
                std::string(curl_easy_strerror(CURLE_COULDNT_CONNECT)),
            lines[0]);
}

TEST(UsageReporterFailureTest, EventsGoOutOnThreadsOfTheirOwn) {
  SilentCollector collector;
  ReporterSettings settings(collector.host());
  StderrCapture capture;
  // The collector never answers; the caller does not wait for it.
  EXPECT_EQ(0, ReportOpEvent("new_launcher", "start", ""));
  EXPECT_EQ(0, ReportOpEvent("new_launcher", "quit", ""));

  // Both reports are connected at the same time: two senders.
  EXPECT_TRUE(WaitUntil([&] {
    collector.AcceptPending();
    return collector.connection_count() >= 2;
  }));
  EXPECT_EQ(2u, collector.connection_count());
  EXPECT_TRUE(capture.ErrorLines().empty());

  // When the collector goes away, each report ends with its error line.
  collector.CloseConnections();
  EXPECT_TRUE(WaitUntil([&] { return capture.ErrorLines().size() >= 2; }));
  EXPECT_EQ(2u, capture.ErrorLines().size());
}

}  // namespace
}  // namespace reporter
