// The download engine's retries on simulated time, against a real HTTPS
// server on 127.0.0.1: failing entries, cut bodies and outages, each with the
// time the request took by the engine's own clock.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "components/downloader/download_engine.h"
#include "components/downloader/fake_retry_clock.h"
#include "net/curl_init.h"
#include "tests/downloader/engine_test_data.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using suite_test::ReadFileOrEmpty;

using suite_test::Bytes;
using suite_test::Md5;

// Collects the finish reports of one request and the simulated time at its
// end.
class Reports : public CvPaxkitFetra::ICvPaxkitDownloadListener {
 public:
  explicit Reports(const cv_paxkit::FakeRetryClock* clock) : clock_(clock) {}

  void onProgress(const char*) const override {}
  void onFinish(const char* json, int) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    Json report = Json::parse(json);
    if (report["filepath"] == "__DOWNLOAD_END__") {
      end_ = report;
      end_seconds_ = std::chrono::duration<double>(clock_->Elapsed()).count();
      ended_ = true;
      wake_.notify_all();
      return;
    }
    if (report.contains("error"))
      errors_[report["filepath"]] = report["error"];
  }

  // False when the request did not end within `limit` of real time.
  bool WaitForEnd(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, limit, [this] { return ended_; });
  }
  const Json& end() const { return end_; }
  double end_seconds() const { return end_seconds_; }
  const std::map<std::string, std::string>& errors() const { return errors_; }

 private:
  const cv_paxkit::FakeRetryClock* const clock_;
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  mutable bool ended_ = false;
  mutable Json end_;
  mutable double end_seconds_ = 0;
  mutable std::map<std::string, std::string> errors_;
};

// A request of four parallel entries, in this order: `bad` entries that the
// server answers with 503, `cut` files of 100 KB whose first answer breaks
// off midway, a file of `big` bytes (fetched in ranges; its first range
// breaks off), and `plain` files of 1000 bytes. During an outage the server
// answers 503 to everything: until `outage_ms` of simulated time, or for
// ever (-1).
struct Case {
  const char* name;
  int bad;
  int cut;
  size_t big;
  int plain;
  int outage_ms;
  // The outcome: entries failed, and the simulated seconds the request took.
  int failed;
  double min_seconds;
  double max_seconds;
};

// Every rule about retries at once: entries that fail keep the tries of the
// others intact, a cut body is resumed however many entries failed before,
// an outage shorter than the waits of an entry's tries fails nothing, and a
// server that fails everything ends the request after 30 s without data.
TEST(EngineRetryTest, FailuresCutsAndOutages) {
  net::InitCurlOnce();
  const Case cases[] = {
      {"4 failing entries, then 40 cut files", 4, 40, 0, 0, 0, 4, 15.5, 30},
      {"4 failing entries, then 64 MiB in ranges with a cut range", 4, 0,
       64 << 20, 0, 0, 4, 15.5, 30},
      {"an outage of 11 s at the start of 40 files", 0, 0, 0, 40, 11000, 0, 11,
       30},
      {"a server that fails everything", 0, 0, 0, 40, -1, 40, 30, 30.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_test::TestServer server;
    ASSERT_TRUE(server.Start());
    suite_test::ScopedTempDir temp;
    const fs::path root = temp.path() / "dl";
    Json rules = Json::object();
    std::vector<std::pair<std::string, std::string>> files;  // Name, data.
    for (int i = 0; i < c.bad; ++i) {
      files.emplace_back("bad/" + std::to_string(i) + ".bin", "bad");
      rules["/cdn/" + files.back().first] = {{"status", 503}};
    }
    for (int i = 0; i < c.cut; ++i) {
      files.emplace_back("cut/" + std::to_string(i) + ".bin",
                         Bytes(100000, 100 + i));
      rules["/cdn/" + files.back().first] = {{"drop_after", 50000},
                                             {"drop_times", 1}};
    }
    if (c.big) {
      files.emplace_back("big.bin", Bytes(c.big, 7));
      rules["/cdn/big.bin"] = {{"drop_after", 1000000}, {"drop_times", 1}};
    }
    for (int i = 0; i < c.plain; ++i) {
      files.emplace_back("plain/" + std::to_string(i) + ".bin",
                         Bytes(1000, 200 + i));
    }
    Json request = {{"methodId", "download"},
                    {"threadnum", "4"},
                    {"rootpath", root.string()},
                    {"rooturl", server.base_url() + "/cdn/"},
                    {"chf", "md5"},
                    {"downfile", Json::array()}};
    for (const auto& [name, data] : files) {
      server.AddFile("cdn/" + name, data);
      request["downfile"].push_back({{"targeturl", name},
                                     {"filepath", name},
                                     {"size", data.size()},
                                     {"hash", Md5(data)}});
    }
    if (c.outage_ms)
      rules["*"] = {{"status", 503}};
    server.SetRules(rules.dump());
    rules.erase("*");
    const std::string after_outage = rules.dump();

    bool outage = c.outage_ms > 0;
    cv_paxkit::FakeRetryClock clock([&](std::chrono::milliseconds elapsed) {
      if (outage && elapsed.count() >= c.outage_ms) {
        outage = false;
        server.SetRules(after_outage);
      }
    });
    Reports reports(&clock);
    {
      cv_paxkit::DownloadEngine engine(
          suite_test::GetLocalCa().ca_file.string(), &clock);
      ASSERT_TRUE(engine.Start());
      engine.setDownloadListener(&reports);
      engine.sendCommand(request.dump().c_str());
      ASSERT_TRUE(reports.WaitForEnd(std::chrono::seconds(240)));
    }

    EXPECT_EQ(c.failed, reports.end()["failed"]) << reports.end();
    EXPECT_GE(reports.end_seconds(), c.min_seconds);
    EXPECT_LE(reports.end_seconds(), c.max_seconds);
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
      const auto& [name, data] = files[i];
      auto error = reports.errors().find(name);
      if (i >= c.failed) {
        if (error != reports.errors().end())
          ADD_FAILURE() << error->second;
        EXPECT_TRUE(data == ReadFileOrEmpty(root / name)) << name;
        continue;
      }
      ASSERT_NE(reports.errors().end(), error) << name;
      EXPECT_FALSE(fs::exists(root / name)) << name;
      // Bad entries first in the list use their tries; in an endless outage
      // the others end with the request.
      if (c.outage_ms >= 0 || i < 4) {
        EXPECT_NE(std::string::npos,
                  error->second.find("(gave up after 6 tries)"))
            << error->second;
      } else {
        EXPECT_NE(std::string::npos,
                  error->second.find("no data from the server for 30 s"))
            << error->second;
      }
    }
  }
}

}  // namespace
