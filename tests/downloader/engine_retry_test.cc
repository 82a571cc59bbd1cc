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

// The outcome of one request on simulated time.
struct Outcome {
  Json end;
  double seconds = 0;  // Simulated, at its end.
  std::map<std::string, std::string> errors;
};

// Runs `request` (without rootpath and rooturl) into `root` against
// `server` on `clock`; `rules` are the server's rules once the clock passed
// `outage_ms` (everything answers 503 until then; -1: for ever, 0: no
// outage).
Outcome RunRequest(Json request,
                   const fs::path& root,
                   suite_test::TestServer* server,
                   const Json& rules,
                   int outage_ms) {
  request["methodId"] = "download";
  request["rootpath"] = root.string();
  request["rooturl"] = server->base_url() + "/cdn/";
  request["chf"] = "md5";
  Json now = rules;
  if (outage_ms)
    now["*"] = {{"status", 503}};
  server->SetRules(now.dump());
  bool outage = outage_ms > 0;
  cv_paxkit::FakeRetryClock clock([&](std::chrono::milliseconds elapsed) {
    if (outage && elapsed.count() >= outage_ms) {
      outage = false;
      server->SetRules(rules.dump());
    }
  });
  Reports reports(&clock);
  {
    cv_paxkit::DownloadEngine engine(suite_test::GetLocalCa().ca_file.string(),
                                     &clock);
    EXPECT_TRUE(engine.Start());
    engine.setDownloadListener(&reports);
    engine.sendCommand(request.dump().c_str());
    EXPECT_TRUE(reports.WaitForEnd(std::chrono::seconds(240)));
  }
  return {reports.end(), reports.end_seconds(), reports.errors()};
}

Json WholeEntry(const std::string& name, const std::string& data) {
  return {{"targeturl", name},
          {"filepath", name},
          {"size", data.size()},
          {"hash", Md5(data)}};
}

// A request of `threadnum` parallel entries, in this order: `stalled`
// entries whose server sends the headers and then nothing, `bad` entries that
// the server answers with 503, `cut` files of 100 KB whose first answer
// breaks off midway, a file of `big` bytes (fetched in ranges; its first
// range breaks off), `slow` files of 600 bytes that come 100 bytes every
// second, and `plain` files of 1000 bytes. During an outage the server
// answers 503 to everything: until `outage_ms` of simulated time, or for
// ever (-1).
struct Case {
  const char* name;
  int threadnum;
  int stalled;
  int bad;
  int cut;
  size_t big;
  int slow;
  int plain;
  int outage_ms;
  // The outcome: entries failed (the first ones), and the simulated seconds
  // the request took.
  int failed;
  double min_seconds;
  double max_seconds;
};

// Every rule about retries at once: entries that fail or stall keep the
// tries of the others intact and hand their slot on after 30 s without
// data, a cut body is resumed however many entries failed before, data that
// keeps coming keeps a transfer going, an outage shorter than 30 s fails
// nothing, only entries that were tried fail, and a server that fails
// everything ends the request soon after 30 s without data.
TEST(EngineRetryTest, FailuresStallsCutsAndOutages) {
  net::InitCurlOnce();
  const Case cases[] = {
      {"1 stalled entry, then 10 files, one slot", 1, 1, 0, 0, 0, 0, 10, 0, 1,
       30, 45},
      {"4 stalled entries, then 40 files", 4, 4, 0, 0, 0, 0, 40, 0, 4, 30, 45},
      {"an outage of 20 s at the start of 40 files", 4, 0, 0, 0, 0, 0, 40,
       20000, 0, 20, 40},
      {"an outage of 27 s at the start of 40 files", 4, 0, 0, 0, 0, 0, 40,
       27000, 0, 27, 40},
      {"a server that fails all 44 entries", 4, 0, 0, 0, 0, 0, 44, -1, 44, 30,
       45},
      // Simulated time passes while the engine waits for each piece.
      {"a file whose bytes come for longer than 30 s", 4, 0, 0, 0, 0, 1, 0, 0,
       0, 30, 240},
      {"4 failing entries, then 40 cut files", 4, 0, 4, 40, 0, 0, 0, 0, 4, 30,
       90},
      {"4 failing entries, then 64 MiB in ranges with a cut range", 4, 0, 4, 0,
       64 << 20, 0, 0, 0, 4, 30, 90},
      {"an outage of 11 s at the start of 40 files", 4, 0, 0, 0, 0, 0, 40,
       11000, 0, 11, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_test::TestServer server;
    ASSERT_TRUE(server.Start());
    suite_test::ScopedTempDir temp;
    const fs::path root = temp.path() / "dl";
    Json rules = Json::object();
    std::vector<std::pair<std::string, std::string>> files;  // Name, data.
    auto add = [&](const std::string& name, std::string data, Json rule) {
      files.emplace_back(name, std::move(data));
      if (!rule.is_null())
        rules["/cdn/" + name] = std::move(rule);
    };
    for (int i = 0; i < c.stalled; ++i)
      add("stalled/" + std::to_string(i) + ".bin", Bytes(1000, 50 + i),
          {{"stall_after", 0}});
    for (int i = 0; i < c.bad; ++i)
      add("bad/" + std::to_string(i) + ".bin", "bad", {{"status", 503}});
    for (int i = 0; i < c.cut; ++i)
      add("cut/" + std::to_string(i) + ".bin", Bytes(100000, 100 + i),
          {{"drop_after", 50000}, {"drop_times", 1}});
    if (c.big)
      add("big.bin", Bytes(c.big, 7),
          {{"drop_after", 1000000}, {"drop_times", 1}});
    for (int i = 0; i < c.slow; ++i)
      add("slow/" + std::to_string(i) + ".bin", Bytes(600, 150 + i),
          {{"rate", 100}, {"piece", 100}});
    for (int i = 0; i < c.plain; ++i)
      add("plain/" + std::to_string(i) + ".bin", Bytes(1000, 200 + i), nullptr);
    Json request = {{"threadnum", std::to_string(c.threadnum)},
                    {"downfile", Json::array()}};
    for (const auto& [name, data] : files) {
      server.AddFile("cdn/" + name, data);
      request["downfile"].push_back(WholeEntry(name, data));
    }
    const Outcome outcome =
        RunRequest(request, root, &server, rules, c.outage_ms);

    EXPECT_EQ(c.failed, outcome.end["failed"]) << outcome.end;
    EXPECT_GE(outcome.seconds, c.min_seconds);
    EXPECT_LE(outcome.seconds, c.max_seconds);
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
      const auto& [name, data] = files[i];
      auto error = outcome.errors.find(name);
      if (i >= c.failed) {
        if (error != outcome.errors.end())
          ADD_FAILURE() << error->second;
        EXPECT_TRUE(data == ReadFileOrEmpty(root / name)) << name;
        continue;
      }
      ASSERT_NE(outcome.errors.end(), error) << name;
      EXPECT_FALSE(fs::exists(root / name)) << name;
      // A stalled attempt ends its entry; failing ones give up.
      const std::string text = i < c.stalled
                                   ? "no data from the server for 30 s for "
                                   : " (gave up: no new data from the server "
                                     "for 30 s)";
      EXPECT_NE(std::string::npos, error->second.find(text)) << error->second;
    }
  }
}

// A small file kept in memory whose first answer breaks off, from a server
// that answers the resuming range with the whole file (200): the file
// starts over in memory, around the size up to which files are kept there.
TEST(EngineRetryTest, CutFilesFromAServerWithoutRanges) {
  net::InitCurlOnce();
  for (const size_t size : {size_t{2000}, size_t{65535}, size_t{65536},
                            size_t{65537}, size_t{200 << 10}}) {
    SCOPED_TRACE(size);
    suite_test::TestServer server;
    ASSERT_TRUE(server.Start());
    suite_test::ScopedTempDir temp;
    const fs::path root = temp.path() / "dl";
    const std::string data = Bytes(size, 9);
    server.AddFile("cdn/f.bin", data);
    Json rules = {
        {"/cdn/f.bin",
         {{"no_ranges", true}, {"drop_after", size / 2}, {"drop_times", 1}}}};
    Json request = {{"threadnum", "4"},
                    {"downfile", Json::array({WholeEntry("f.bin", data)})}};
    const Outcome outcome = RunRequest(request, root, &server, rules, 0);
    EXPECT_EQ(0, outcome.end["failed"]) << outcome.end;
    EXPECT_TRUE(data == ReadFileOrEmpty(root / "f.bin"));
    EXPECT_FALSE(fs::exists(root / "f.bin.part"));
    std::vector<std::string> gets;
    for (const std::string& line : server.Requests()) {
      if (line.rfind("GET /cdn/f.bin", 0) == 0)
        gets.push_back(line);
    }
    ASSERT_EQ(2u, gets.size());
    EXPECT_EQ("GET /cdn/f.bin bytes=" + std::to_string(size / 2) + "-" +
                  std::to_string(size - 1),
              gets[1]);
  }
}

}  // namespace
