// CvPaxkitFetra.dll against a real HTTPS server on 127.0.0.1, driven from a
// separate process that reads settings.ini beside itself, as the worker does.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/downloader/engine_test_data.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_server.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using suite_test::ReadFileOrEmpty;
using suite_test::WriteFileOrDie;

using suite_test::Bytes;
using suite_test::Md5;

std::string WholeEntry(const std::string& name,
                       const std::string& data,
                       const std::string& filepath = "") {
  Json entry = {{"targeturl", name},
                {"filepath", filepath.empty() ? name : filepath},
                {"size", data.size()},
                {"hash", Md5(data)}};
  return entry.dump();
}

std::string PartEntry(const std::string& name,
                      const std::string& id,
                      size_t first,
                      size_t last,
                      const std::string& data) {
  Json entry = {{"targeturl", name},
                {"filepath", name + "." + id},
                {"first", first},
                {"last", last},
                {"hash", Md5(data.substr(first, last - first))}};
  return entry.dump();
}

struct RunResult {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::vector<Json> progress;
  std::vector<Json> finish;

  // The finish report of `filepath`; null when there is none.
  Json FileReport(const std::string& filepath) const {
    for (const Json& f : finish) {
      if (f["filepath"] == filepath)
        return f;
    }
    return Json();
  }
  std::vector<std::string> Markers() const {
    std::vector<std::string> out;
    for (const Json& f : finish) {
      std::string path = f["filepath"];
      if (path.rfind("__", 0) == 0)
        out.push_back(path);
    }
    return out;
  }
};

class DownloaderEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    root_ = temp_.path() / "dl";
    LayOut("[common]\nca_file=" + suite_test::GetLocalCa().ca_file.string() +
           "\n");
  }

  // A program folder with the driver and this settings.ini.
  void LayOut(const std::string& settings) {
    fs::create_directories(temp_.path() / "app");
    fs::copy_file(fs::path(SUITE_TEST_DIR) / "fetra_engine_driver", Driver(),
                  fs::copy_options::overwrite_existing);
    WriteFileOrDie(temp_.path() / "app" / "settings.ini", settings);
  }
  fs::path Driver() const { return temp_.path() / "app" / "driver"; }

  // A request laid out as the worker composes it.
  std::string Request(const std::vector<std::string>& entries,
                      int threadnum = 4,
                      const suite_test::TestServer* server = nullptr) {
    if (!server)
      server = &server_;
    std::string text =
        "{\n      \"methodId\":\"download\",\n      \"projectid\":\"qv2\",\n"
        "      \"downloadid\":\"1700000000000\",\n"
        "      \"logopen\":\"false\",\n      \"threadnum\":\"" +
        std::to_string(threadnum) +
        "\",\n      \"type\":\"patch\",\n      \"rootpath\":\"" +
        root_.string() + "\",\n      \"rooturl\":\"" + server->base_url() +
        "/cdn/\",\n      \"chf\":\"md5\",\n      \"downfile\":[\n       ";
    for (size_t i = 0; i < entries.size(); ++i)
      text += entries[i] + (i + 1 < entries.size() ? "," : "");
    return text + "] }";
  }

  RunResult Download(const std::string& request,
                     const std::vector<std::string>& extra = {}) {
    fs::path request_file = temp_.path() / "request.json";
    fs::path report_file = temp_.path() / "reports.txt";
    WriteFileOrDie(request_file, request);
    std::vector<std::string> argv = {Driver().string(), request_file.string(),
                                     report_file.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return ReadRun(suite_test::RunProgram(argv, 60));
  }

  // The reports of the driver's run that ended with `exit_code`.
  RunResult ReadRun(int exit_code) {
    RunResult run;
    run.exit_code = exit_code;
    std::istringstream in(ReadFileOrEmpty(temp_.path() / "reports.txt"));
    for (std::string line; std::getline(in, line);) {
      run.lines.push_back(line);
      if (line.size() < 2 || line[1] != ' ')
        continue;  // "CANCELLED".
      Json json = Json::parse(line.substr(2), nullptr, false);
      EXPECT_TRUE(json.is_object()) << line;
      if (line[0] == 'P')
        run.progress.push_back(json);
      else if (line[0] == 'F')
        run.finish.push_back(json);
    }
    return run;
  }

  void Serve(const std::string& name, const std::string& data) {
    server_.AddFile("cdn/" + name, data);
  }

  std::vector<std::string> RequestsFor(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& line : server_.Requests()) {
      if (line.rfind("GET /cdn/" + name + " ", 0) == 0)
        out.push_back(line);
    }
    return out;
  }

  suite_test::TestServer server_;
  suite_test::ScopedTempDir temp_;
  fs::path root_;
};

TEST_F(DownloaderEngineTest, DownloadsFilesAndPartsWithRetries) {
  const std::string a = Bytes(3 * 1024 * 1024 + 17, 1);
  const std::string b = "hello";
  const std::string c = Bytes(1024 * 1024, 2);
  const std::string flaky = Bytes(70000, 3);
  Serve("a.bin", a);
  Serve("sub/b.txt", b);
  Serve("empty.dat", "");
  Serve("c.bin", c);
  Serve("flaky.bin", flaky);
  server_.SetRules(R"({"/cdn/flaky.bin": {"status": 503, "fail_times": 2}})");

  RunResult run = Download(Request(
      {WholeEntry("a.bin", a), WholeEntry("sub/b.txt", b),
       WholeEntry("empty.dat", ""), PartEntry("c.bin", "1", 0, 300000, c),
       PartEntry("c.bin", "2", 300000, 700000, c),
       PartEntry("c.bin", "3", 700000, c.size(), c),
       WholeEntry("flaky.bin", flaky)},
      2));
  ASSERT_EQ(0, run.exit_code);

  EXPECT_EQ((std::vector<std::string>{"__DOWNLOAD_LOCAL_CHECK__",
                                      "__DOWNLOAD_REQUEST_START__",
                                      "__DOWNLOAD_END__"}),
            run.Markers());
  const Json& end = run.finish.back();
  EXPECT_EQ("__DOWNLOAD_END__", end["filepath"]);
  EXPECT_EQ(true, end["finished"]);
  EXPECT_EQ("", end["error"]);
  EXPECT_EQ(7, end["count"]);
  EXPECT_EQ(0, end["failed"]);
  for (const char* path : {"a.bin", "sub/b.txt", "empty.dat", "c.bin.1",
                           "c.bin.2", "c.bin.3", "flaky.bin"}) {
    Json report = run.FileReport(path);
    ASSERT_TRUE(report.is_object()) << path;
    EXPECT_FALSE(report.contains("error")) << report;
    EXPECT_FALSE(fs::exists(root_ / (std::string(path) + ".part"))) << path;
  }
  EXPECT_EQ(a, ReadFileOrEmpty(root_ / "a.bin"));
  EXPECT_EQ(b, ReadFileOrEmpty(root_ / "sub/b.txt"));
  EXPECT_TRUE(fs::exists(root_ / "empty.dat"));
  EXPECT_EQ(c.substr(0, 300000), ReadFileOrEmpty(root_ / "c.bin.1"));
  EXPECT_EQ(c.substr(300000, 400000), ReadFileOrEmpty(root_ / "c.bin.2"));
  EXPECT_EQ(c.substr(700000), ReadFileOrEmpty(root_ / "c.bin.3"));
  EXPECT_EQ(flaky, ReadFileOrEmpty(root_ / "flaky.bin"));

  // Parts are fetched as ranges [first, last); the 503s were retried.
  std::vector<std::string> parts = RequestsFor("c.bin");
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ((std::vector<std::string>{"GET /cdn/c.bin bytes=0-299999",
                                      "GET /cdn/c.bin bytes=300000-699999",
                                      "GET /cdn/c.bin bytes=700000-1048575"}),
            parts);
  EXPECT_EQ(3u, RequestsFor("flaky.bin").size());

  // Progress: exact 64-bit figures that end at the full size.
  ASSERT_FALSE(run.progress.empty());
  int64_t total = a.size() + b.size() + c.size() + flaky.size();
  int64_t previous = 0;
  for (const Json& p : run.progress) {
    EXPECT_TRUE(p["bytes"].is_number_integer());
    EXPECT_TRUE(p["speed"].is_number_integer());
    EXPECT_TRUE(p["cost"].is_number());
    EXPECT_EQ(total, p["size"].get<int64_t>());
    EXPECT_GE(p["bytes"].get<int64_t>(), previous);
    previous = p["bytes"].get<int64_t>();
  }
  EXPECT_EQ(total, run.progress.back()["bytes"].get<int64_t>());
  EXPECT_DOUBLE_EQ(1.0, run.progress.back()["progress"].get<double>());
}

TEST_F(DownloaderEngineTest, FileErrorsAreReportedAndNothingLeavesTheRoot) {
  const std::string good = Bytes(50000, 4);
  const std::string bad = Bytes(50000, 5);
  Serve("good.bin", good);
  Serve("bad.bin", bad);
  Serve("short.bin", good);
  WriteFileOrDie(root_ / "blocker", "a file, not a folder");
  Json mismatch = {{"targeturl", "bad.bin"},
                   {"filepath", "bad.bin"},
                   {"size", bad.size()},
                   {"hash", Md5("something else")}};
  RunResult run = Download(Request({
      WholeEntry("good.bin", good),
      mismatch.dump(),
      WholeEntry("missing.bin", good),
      WholeEntry("good.bin", good, "../escape.bin"),
      WholeEntry("good.bin", good, "/tmp/abs.bin"),
      // The server's file is shorter than the list says: the server's size
      // is not the listed one, the entry fails at its first answer.
      WholeEntry("short.bin", good + "x"),
      // A small file whose folder is a file: it cannot be made.
      WholeEntry("good.bin", good, "blocker/good.bin"),
  }));
  ASSERT_EQ(0, run.exit_code);

  EXPECT_FALSE(run.FileReport("good.bin").contains("error"));
  EXPECT_EQ(good, ReadFileOrEmpty(root_ / "good.bin"));

  std::string error = run.FileReport("bad.bin")["error"];
  EXPECT_NE(std::string::npos, error.find("md5 mismatch for bad.bin")) << error;
  EXPECT_FALSE(fs::exists(root_ / "bad.bin"));
  EXPECT_FALSE(fs::exists(root_ / "bad.bin.part"));

  error = run.FileReport("missing.bin")["error"];
  EXPECT_NE(std::string::npos, error.find("HTTP 404")) << error;
  EXPECT_EQ(1u, RequestsFor("missing.bin").size());  // Not retried.

  for (const char* path : {"../escape.bin", "/tmp/abs.bin"}) {
    error = run.FileReport(path)["error"];
    EXPECT_NE(std::string::npos, error.find("refused file path")) << error;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "escape.bin"));
  EXPECT_FALSE(fs::exists(temp_.path() / "escape.bin.part"));
  EXPECT_FALSE(fs::exists("/tmp/abs.bin"));

  error = run.FileReport("short.bin")["error"];
  EXPECT_EQ(0u, error.find("size 50001 in the list, 50000 on the server"))
      << error;
  EXPECT_EQ(1u, RequestsFor("short.bin").size());
  EXPECT_FALSE(fs::exists(root_ / "short.bin"));

  error = run.FileReport("blocker/good.bin")["error"];
  EXPECT_EQ(0u, error.find("cannot create ")) << error;

  const Json& end = run.finish.back();
  EXPECT_EQ("__DOWNLOAD_END__", end["filepath"]);
  EXPECT_EQ(false, end["finished"]);
  EXPECT_EQ(6, end["failed"]);
  error = end["error"];
  EXPECT_EQ(0u, error.find("6 of 7 files failed")) << error;
}

TEST_F(DownloaderEngineTest, ResumesAfterADroppedConnection) {
  const std::string data = Bytes(4 * 1024 * 1024, 6);
  Serve("big.bin", data);
  server_.SetRules(
      R"({"/cdn/big.bin": {"drop_after": 1000000, "drop_times": 1}})");
  RunResult run = Download(Request({WholeEntry("big.bin", data)}));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]);
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "big.bin"));
  std::vector<std::string> requests = RequestsFor("big.bin");
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("GET /cdn/big.bin ", requests[0]);
  // The second request continues where the data stopped.
  EXPECT_EQ("GET /cdn/big.bin bytes=1000000-4194303", requests[1]);
}

// A small file is received into memory: a dropped connection continues
// from the bytes held, and no partial file is ever made.
TEST_F(DownloaderEngineTest, SmallFileResumesInMemoryAfterADrop) {
  const std::string data = Bytes(50000, 16);
  Serve("sub/small.bin", data);
  server_.SetRules(
      R"({"/cdn/sub/small.bin": {"drop_after": 20000, "drop_times": 1}})");
  RunResult run = Download(Request({WholeEntry("sub/small.bin", data)}));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "sub/small.bin"));
  EXPECT_FALSE(fs::exists(root_ / "sub/small.bin.part"));
  EXPECT_EQ(
      (std::vector<std::string>{"GET /cdn/sub/small.bin ",
                                "GET /cdn/sub/small.bin bytes=20000-49999"}),
      RequestsFor("sub/small.bin"));
}

TEST_F(DownloaderEngineTest, CancelStopsReportsAndALaterRunResumes) {
  const std::string data = Bytes(3 * 1024 * 1024, 7);
  Serve("slow.bin", data);
  server_.SetRules(R"({"/cdn/slow.bin": {"rate": 1000000}})");
  const std::string request = Request({WholeEntry("slow.bin", data)});
  RunResult run = Download(request, {"--cancel-after-bytes=300000"});
  ASSERT_EQ(0, run.exit_code);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ("CANCELLED", run.lines.back());  // Nothing reported afterwards.
  for (const Json& f : run.finish)
    EXPECT_NE("__DOWNLOAD_END__", f["filepath"]);
  EXPECT_FALSE(fs::exists(root_ / "slow.bin"));
  std::error_code ec;
  int64_t kept =
      static_cast<int64_t>(fs::file_size(root_ / "slow.bin.part", ec));
  ASSERT_FALSE(ec);
  EXPECT_GE(kept, 300000);
  EXPECT_LT(kept, static_cast<int64_t>(data.size()));

  server_.SetRules("{}");
  run = Download(request);
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]);
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "slow.bin"));
  std::vector<std::string> requests = RequestsFor("slow.bin");
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("GET /cdn/slow.bin bytes=" + std::to_string(kept) + "-" +
                std::to_string(data.size() - 1),
            requests[1]);
}

// Large whole files are fetched as ranges of 4 MiB over several connections.
constexpr size_t kRange = 4 * 1024 * 1024;

TEST_F(DownloaderEngineTest, LargeFileIsFetchedInRangesThatSurviveDrops) {
  // Every range is longer than the break below, whichever three come first.
  const std::string data = Bytes(5 * kRange + 1234567, 11);
  Serve("large.bin", data);
  // The first three requests break off after 1000000 bytes each.
  server_.SetRules(
      R"({"/cdn/large.bin": {"drop_after": 1000000, "drop_times": 3}})");
  RunResult run = Download(Request({WholeEntry("large.bin", data)}, 4));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "large.bin"));
  EXPECT_FALSE(fs::exists(root_ / "large.bin.part"));

  std::vector<std::string> requests = RequestsFor("large.bin");
  // The first asks for the first range; every range is asked for, and the
  // broken ones again from where their data stopped.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("GET /cdn/large.bin bytes=0-4194303", requests[0]);
  for (size_t i = 0; i * kRange < data.size(); ++i) {
    std::string range =
        "GET /cdn/large.bin bytes=" + std::to_string(i * kRange) + "-" +
        std::to_string(std::min(data.size(), (i + 1) * kRange) - 1);
    EXPECT_NE(requests.end(),
              std::find(requests.begin(), requests.end(), range))
        << range;
  }
  EXPECT_EQ(6u + 3u, requests.size());
  int64_t last = 0;
  for (const Json& p : run.progress) {
    EXPECT_GE(p["bytes"].get<int64_t>(), last);
    last = p["bytes"];
  }
}

TEST_F(DownloaderEngineTest, LargeFileFromAServerWithoutRangesUsesOneRequest) {
  const std::string data = Bytes(5 * kRange + 1, 12);
  Serve("plain.bin", data);
  server_.SetRules(R"({"/cdn/plain.bin": {"no_ranges": true}})");
  RunResult run = Download(Request({WholeEntry("plain.bin", data)}, 4));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "plain.bin"));
  EXPECT_EQ((std::vector<std::string>{"GET /cdn/plain.bin bytes=0-4194303"}),
            RequestsFor("plain.bin"));
}

TEST_F(DownloaderEngineTest, CancelledRangesResumeFromTheCompletePrefix) {
  const std::string data = Bytes(16 * kRange + 7, 13);
  Serve("ranged.bin", data);
  // 4 MB/s for each request: a range takes about a second, and up to eight
  // run at once, so more than eight ranges' bytes include a whole range.
  server_.SetRules(R"({"/cdn/ranged.bin": {"rate": 4000000}})");
  const std::string request = Request({WholeEntry("ranged.bin", data)}, 4);
  RunResult run = Download(request, {"--cancel-after-bytes=36000000"});
  ASSERT_EQ(0, run.exit_code);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ("CANCELLED", run.lines.back());
  EXPECT_FALSE(fs::exists(root_ / "ranged.bin"));
  // What stays is the data from the first byte on without a gap: whole
  // ranges, the ones fetched ahead of a gap dropped.
  std::string kept = ReadFileOrEmpty(root_ / "ranged.bin.part");
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), data.size());
  EXPECT_EQ(0u, kept.size() % kRange);
  EXPECT_TRUE(data.compare(0, kept.size(), kept) == 0);

  server_.SetRules("{}");
  const size_t before = RequestsFor("ranged.bin").size();
  run = Download(request);
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "ranged.bin"));
  std::vector<std::string> requests = RequestsFor("ranged.bin");
  ASSERT_GT(requests.size(), before);
  // The second run starts where the kept data ends, and asks for no byte
  // before it.
  const std::string resumed =
      "GET /cdn/ranged.bin bytes=" + std::to_string(kept.size()) + "-";
  EXPECT_EQ(0u, requests[before].rfind(resumed, 0)) << requests[before];
  for (size_t i = before; i < requests.size(); ++i) {
    std::string range = requests[i].substr(requests[i].find("bytes=") + 6);
    EXPECT_GE(std::stoull(range), kept.size()) << requests[i];
  }
}

// The complete prefix of a file fetched in ranges, as its record beside the
// ".part" file names it; -1 while there is no record.
int64_t RecordedPrefix(const fs::path& part) {
  std::string text = ReadFileOrEmpty(fs::path(part.string() + ".prefix"));
  return text.empty() ? -1 : std::stoll(text);
}

// A worker killed while ranges of a file land out of order leaves holes in
// the ".part" file; the next run resumes from the prefix known complete and
// succeeds at once, fetching less than the whole file.
TEST_F(DownloaderEngineTest, KilledRangesResumeFromTheRecordedPrefix) {
  const std::string data = Bytes(6 * kRange + 7, 14);
  Serve("killed.bin", data);
  server_.SetRules(R"({"/cdn/killed.bin": {"rate": 4000000}})");
  const std::string request = Request({WholeEntry("killed.bin", data)}, 4);
  WriteFileOrDie(temp_.path() / "request.json", request);
  const fs::path part = root_ / "killed.bin.part";
  int64_t prefix = -1;
  {
    suite_test::ChildProgram driver({Driver().string(),
                                     (temp_.path() / "request.json").string(),
                                     (temp_.path() / "reports.txt").string()});
    ASSERT_TRUE(driver.started());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (RecordedPrefix(part) <= 0 && !driver.HasEnded() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver.Signal(SIGKILL);
    ASSERT_TRUE(driver.WaitForExit(std::chrono::seconds(30)).has_value());
    prefix = RecordedPrefix(part);
  }
  ASSERT_GT(prefix, 0);
  ASSERT_LT(prefix, static_cast<int64_t>(data.size()));
  EXPECT_FALSE(fs::exists(root_ / "killed.bin"));

  server_.SetRules("{}");
  const size_t before = RequestsFor("killed.bin").size();
  RunResult run = Download(request);
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_TRUE(data == ReadFileOrEmpty(root_ / "killed.bin"));
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(part.string() + ".prefix"));
  std::vector<std::string> requests = RequestsFor("killed.bin");
  ASSERT_GT(requests.size(), before);
  EXPECT_EQ(0u,
            requests[before].rfind(
                "GET /cdn/killed.bin bytes=" + std::to_string(prefix) + "-", 0))
      << requests[before];
  for (size_t i = before; i < requests.size(); ++i) {
    std::string range = requests[i].substr(requests[i].find("bytes=") + 6);
    EXPECT_GE(std::stoll(range), prefix) << requests[i];
  }
}

// The names the engine writes in the download folder are its own: a link
// planted there is not followed and a FIFO does not hold the engine up; each
// is replaced by the engine's file.
TEST_F(DownloaderEngineTest, PlantedNamesAreReplacedNotFollowed) {
  const std::string big = Bytes(5 * kRange + 1, 19);  // Fetched in ranges.
  const std::string small = Bytes(1000, 20);
  Serve("big.bin", big);
  Serve("small.bin", small);
  const fs::path outside = temp_.path() / "outside";
  enum class Kind { kDanglingLink, kFifo };
  struct Case {
    const char* name;
    Kind kind;
  } cases[] = {
      {"big.bin.part.prefix", Kind::kDanglingLink},
      {"big.bin.part.prefix", Kind::kFifo},
      {"big.bin.part", Kind::kDanglingLink},
      {"big.bin.part", Kind::kFifo},
      {"small.bin", Kind::kDanglingLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << " " << static_cast<int>(c.kind));
    fs::remove_all(root_);
    fs::remove_all(outside);
    fs::create_directories(root_);
    const fs::path planted = root_ / c.name;
    switch (c.kind) {
      case Kind::kDanglingLink:
        fs::create_symlink(outside, planted);
        break;
      case Kind::kFifo:
        ASSERT_EQ(0, mkfifo(planted.c_str(), 0644));
        break;
    }
    RunResult run = Download(
        Request({WholeEntry("big.bin", big), WholeEntry("small.bin", small)}));
    ASSERT_EQ(0, run.exit_code);
    ASSERT_FALSE(run.finish.empty());
    EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
    EXPECT_TRUE(big == ReadFileOrEmpty(root_ / "big.bin"));
    EXPECT_EQ(small, ReadFileOrEmpty(root_ / "small.bin"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "big.bin.part")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "big.bin.part.prefix")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
  }
}

// A folder may hold a player's files: one that stands at a name an entry
// would write (its destination, partial file or record) is never removed,
// and the entry fails. A file path that names a folder by its spelling is
// refused as it is read.
TEST_F(DownloaderEngineTest, FoldersAreKeptAndTheEntriesThatNameThemFail) {
  const std::string data = Bytes(100000, 21);
  Serve("data", data);
  Serve("other.bin", data);
  struct Case {
    const char* filepath;
    const char* folder;  // Below the root, holding a player's file.
    const char* reason;
  } cases[] = {
      {"data", "data", "a folder stands at "},
      {"data/", "data", "ends with a folder separator"},
      {"data/.", "data", "\".\" component"},
      {"./data", "data", "\".\" component"},
      {"held.bin", "held.bin.part", "a folder stands at "},
      {"ranged.bin", "ranged.bin.part.prefix", "a folder stands at "},
  };
  std::vector<std::string> entries = {WholeEntry("other.bin", data)};
  for (const Case& c : cases) {
    WriteFileOrDie(root_ / c.folder / "save.dat", "a player's file");
    entries.push_back(WholeEntry("data", data, c.filepath));
  }
  RunResult run = Download(Request(entries));
  ASSERT_EQ(0, run.exit_code);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filepath);
    std::string error = run.FileReport(c.filepath).value("error", "");
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    EXPECT_NE(std::string::npos, error.find(c.filepath)) << error;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root_ / c.folder)));
    EXPECT_EQ("a player's file",
              ReadFileOrEmpty(root_ / c.folder / "save.dat"));
  }
  EXPECT_FALSE(fs::exists(root_ / "held.bin"));
  EXPECT_FALSE(fs::exists(root_ / "ranged.bin"));
  EXPECT_TRUE(RequestsFor("data").empty());
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "other.bin"));
  EXPECT_EQ(6, run.finish.back()["failed"]) << run.finish.back();
}

// An entry may not be another entry's partial file (or its record, or lie
// below one), in whichever order they are listed: the two would write one
// file, and the slower entry would be renamed from the faster one's bytes.
TEST_F(DownloaderEngineTest, EntriesThatNameAnotherEntrysPartialFileFail) {
  const std::string a = Bytes(2 * 1024 * 1024, 22);
  const std::string other = Bytes(300000, 23);
  Serve("a", a);
  Serve("a.part", other);
  // "a" is still being written when the smaller entries would be done.
  server_.SetRules(R"({"/cdn/a": {"rate": 4000000}})");
  RunResult run = Download(Request({
      WholeEntry("a.part", other),
      WholeEntry("a", a),
      WholeEntry("a.part", other, "a.part.prefix"),
      WholeEntry("a.part", other, "a.part/inside.bin"),
  }));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_FALSE(run.FileReport("a").contains("error")) << run.FileReport("a");
  EXPECT_TRUE(a == ReadFileOrEmpty(root_ / "a"));
  for (const char* name : {"a.part", "a.part.prefix", "a.part/inside.bin"}) {
    std::string error = run.FileReport(name).value("error", "");
    EXPECT_NE(std::string::npos,
              error.find("is the partial file of another entry: " +
                         std::string(name)))
        << error;
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "a.part")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "a.part.prefix")));
  EXPECT_TRUE(RequestsFor("a.part").empty());
  EXPECT_EQ(3, run.finish.back()["failed"]) << run.finish.back();
}

// Only the partial file that was written and hashed becomes the entry: one
// that something else put at its name meanwhile is neither renamed nor
// removed.
TEST_F(DownloaderEngineTest, PartialFileReplacedWhileWrittenIsNotRenamed) {
  const std::string data = Bytes(1024 * 1024, 24);
  Serve("slow.bin", data);
  server_.SetRules(R"({"/cdn/slow.bin": {"rate": 1000000}})");
  WriteFileOrDie(temp_.path() / "request.json",
                 Request({WholeEntry("slow.bin", data)}, 1));
  const fs::path part = root_ / "slow.bin.part";
  suite_test::ChildProgram driver({Driver().string(),
                                   (temp_.path() / "request.json").string(),
                                   (temp_.path() / "reports.txt").string()});
  ASSERT_TRUE(driver.started());
  ASSERT_TRUE(suite_test::WaitUntil([&] { return fs::exists(part); },
                                    std::chrono::seconds(30)));
  WriteFileOrDie(root_ / "elsewhere", "not the download");
  fs::rename(root_ / "elsewhere", part);
  std::optional<int> code = driver.WaitForExit(std::chrono::seconds(60));
  ASSERT_TRUE(code.has_value());
  RunResult run = ReadRun(*code);
  ASSERT_EQ(0, run.exit_code);
  std::string error = run.FileReport("slow.bin").value("error", "");
  EXPECT_NE(std::string::npos, error.find("was replaced while it was written"))
      << error;
  EXPECT_FALSE(fs::exists(root_ / "slow.bin"));
  EXPECT_EQ("not the download", ReadFileOrEmpty(part));
}

// A listed size is never believed over the server's (the total of a 206's
// Content-Range or a 200's Content-Length): a file listed far larger fails
// at its first answer, with nothing made or kept for the listed size, and
// the engine's memory does not grow with it. The run is held to a bound of
// address space that a file of the right size also fetches within.
TEST_F(DownloaderEngineTest, ListedSizesAreCheckedAgainstTheServer) {
  const std::string big = Bytes(5 * kRange + 3, 25);  // Fetched in ranges.
  const std::string small = Bytes(100000, 26);
  Serve("big.bin", big);
  Serve("small.bin", small);
  struct Case {
    const char* filepath;
    const char* targeturl;
    int64_t listed;
    int64_t served;
  } cases[] = {
      {"huge50", "big.bin", int64_t{1} << 50, static_cast<int64_t>(big.size())},
      {"huge48", "big.bin", int64_t{1} << 48, static_cast<int64_t>(big.size())},
      {"largest", "big.bin", INT64_MAX, static_cast<int64_t>(big.size())},
      {"shorter", "big.bin", static_cast<int64_t>(big.size()) - 1,
       static_cast<int64_t>(big.size())},
      {"longer", "small.bin", static_cast<int64_t>(small.size()) + 1,
       static_cast<int64_t>(small.size())},
  };
  std::vector<std::string> entries = {WholeEntry("big.bin", big)};
  for (const Case& c : cases) {
    Json entry = {
        {"targeturl", c.targeturl},
        {"filepath", c.filepath},
        {"size", c.listed},
        {"hash", Md5(c.targeturl == std::string("big.bin") ? big : small)}};
    entries.push_back(entry.dump());
  }
  RunResult run = Download(Request(entries), {"--max-address-space-mib=1024"});
  ASSERT_EQ(0, run.exit_code);
  EXPECT_FALSE(run.FileReport("big.bin").contains("error"))
      << run.FileReport("big.bin");
  EXPECT_TRUE(big == ReadFileOrEmpty(root_ / "big.bin"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filepath);
    std::string error = run.FileReport(c.filepath).value("error", "");
    EXPECT_EQ(0u,
              error.find("size " + std::to_string(c.listed) + " in the list, " +
                         std::to_string(c.served) + " on the server for "))
        << error;
    EXPECT_FALSE(fs::exists(root_ / c.filepath));
    EXPECT_FALSE(
        fs::exists(root_ / (std::string(c.filepath) + ".part.prefix")));
  }
  EXPECT_EQ(5, run.finish.back()["failed"]) << run.finish.back();
}

TEST_F(DownloaderEngineTest, LocalCheckSkipsGoodFilesAndRefetchesBadOnes) {
  const std::string good = Bytes(200000, 8);
  const std::string changed = Bytes(100000, 9);
  const std::string shorter = Bytes(100000, 10);
  const std::string nested = Bytes(3000, 11);
  for (auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"good.bin", good},
           {"changed.bin", changed},
           {"shorter.bin", shorter},
           {"absent.bin", shorter},
           {"sub/deep/good.bin", nested},
           {"new/deep/absent.bin", nested}}) {
    Serve(name, data);
  }
  WriteFileOrDie(root_ / "good.bin", good);
  WriteFileOrDie(root_ / "changed.bin", Bytes(100000, 99));
  WriteFileOrDie(root_ / "shorter.bin", shorter.substr(1));
  // A complete file in a folder of its own is found there; a folder that
  // does not exist holds nothing.
  fs::create_directories(root_ / "sub/deep");
  WriteFileOrDie(root_ / "sub/deep/good.bin", nested);
  RunResult run = Download(Request(
      {WholeEntry("good.bin", good), WholeEntry("changed.bin", changed),
       WholeEntry("shorter.bin", shorter), WholeEntry("absent.bin", shorter),
       WholeEntry("sub/deep/good.bin", nested),
       WholeEntry("new/deep/absent.bin", nested)}));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]);

  // The good file is reported from disk, inside the local-check phase.
  size_t i = 0;
  while (i < run.finish.size() && run.finish[i]["filepath"] != "good.bin")
    ++i;
  ASSERT_LT(i, run.finish.size());
  const Json& disk = run.finish[i];
  EXPECT_EQ("disk", disk["via"]);
  EXPECT_EQ(506000, disk["size"].get<int64_t>());
  EXPECT_EQ(200000, disk["bytes"].get<int64_t>());
  EXPECT_EQ("__DOWNLOAD_LOCAL_CHECK__", run.finish[0]["filepath"]);
  size_t j = i + 1;
  while (j < run.finish.size() &&
         run.finish[j]["filepath"] != "sub/deep/good.bin")
    ++j;
  ASSERT_LT(j + 1, run.finish.size());
  EXPECT_EQ("disk", run.finish[j]["via"]);
  EXPECT_EQ("__DOWNLOAD_REQUEST_START__", run.finish[j + 1]["filepath"]);
  EXPECT_TRUE(RequestsFor("good.bin").empty());
  EXPECT_TRUE(RequestsFor("sub/deep/good.bin").empty());

  for (auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"changed.bin", changed},
           {"shorter.bin", shorter},
           {"absent.bin", shorter},
           {"new/deep/absent.bin", nested}}) {
    EXPECT_EQ(1u, RequestsFor(name).size()) << name;
    EXPECT_EQ(data, ReadFileOrEmpty(root_ / name)) << name;
    EXPECT_FALSE(run.FileReport(name).contains("via")) << name;
  }
  // Progress covers only what was fetched.
  ASSERT_FALSE(run.progress.empty());
  EXPECT_EQ(303000, run.progress.back()["size"].get<int64_t>());
}

TEST_F(DownloaderEngineTest, TlsPeersAreVerifiedAgainstTheConfiguredCa) {
  const std::string data = Bytes(1000, 11);
  Serve("a.bin", data);
  LayOut("[common]\nca_file=\n");  // Only the system's CAs: ours is unknown.
  RunResult run = Download(Request({WholeEntry("a.bin", data)}));
  ASSERT_EQ(0, run.exit_code);
  std::string error = run.FileReport("a.bin")["error"];
  EXPECT_NE(std::string::npos, error.find("SSL")) << error;
  EXPECT_FALSE(fs::exists(root_ / "a.bin"));
  EXPECT_EQ(false, run.finish.back()["finished"]);
}

// A relative ca_file is found beside settings.ini, not in the directory the
// worker happens to run in.
TEST_F(DownloaderEngineTest, RelativeCaFileIsBesideTheSettings) {
  const std::string data = Bytes(1000, 17);
  Serve("a.bin", data);
  LayOut("[common]\nca_file=certs/ca.pem\n");
  fs::create_directories(temp_.path() / "app" / "certs");
  fs::copy_file(suite_test::GetLocalCa().ca_file,
                temp_.path() / "app" / "certs" / "ca.pem");
  RunResult run = Download(Request({WholeEntry("a.bin", data)}));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "a.bin"));
}

// The engine reads settings.ini as every program does: through a UTF-8
// byte-order mark, without a quoted value's quotes, and from the first
// [common] section only.
TEST_F(DownloaderEngineTest, CaFileIsReadAsTheProgramsReadIt) {
  const std::string data = Bytes(1000, 18);
  Serve("a.bin", data);
  const std::string ca = suite_test::GetLocalCa().ca_file.string();
  struct Case {
    const char* name;
    std::string settings;
    bool trusted;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[common]\r\nca_file=" + ca + "\r\n",
       true},
      {"quoted", "[Common]\nCA_FILE = \"" + ca + "\"\n", true},
      {"repeated section", "[common]\n[fetra]\n[common]\nca_file=" + ca + "\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    WriteFileOrDie(temp_.path() / "app" / "settings.ini", c.settings);
    RunResult run = Download(Request({WholeEntry("a.bin", data)}));
    ASSERT_EQ(0, run.exit_code);
    EXPECT_EQ(c.trusted, run.finish.back()["finished"]) << run.finish.back();
    EXPECT_EQ(c.trusted ? data : "", ReadFileOrEmpty(root_ / "a.bin"));
  }
}

TEST_F(DownloaderEngineTest, MalformedRequestsEndWithAnError) {
  // No rooturl; and a request cut short (a name that broke the JSON).
  const std::string kRequests[] = {
      "{\"methodId\":\"download\",\"rootpath\":\"" + root_.string() + "\"}",
      Request({WholeEntry("a\"b.bin", "x")}).substr(0, 300),
  };
  for (const std::string& request : kRequests) {
    RunResult run = Download(request);
    ASSERT_EQ(0, run.exit_code) << request;
    ASSERT_EQ(1u, run.finish.size());
    EXPECT_EQ("__DOWNLOAD_END__", run.finish[0]["filepath"]);
    EXPECT_EQ(false, run.finish[0]["finished"]);
    EXPECT_NE("", run.finish[0]["error"]);
    EXPECT_TRUE(run.progress.empty());
  }
}

// A request sent while another runs waits for it; both complete.
TEST_F(DownloaderEngineTest, SecondRequestRunsAfterTheFirst) {
  const std::string first = Bytes(2 * 1024 * 1024, 13);
  const std::string second = Bytes(1000, 14);
  Serve("first.bin", first);
  Serve("second.bin", second);
  server_.SetRules(R"({"/cdn/first.bin": {"rate": 4000000}})");
  fs::path second_request = temp_.path() / "second.json";
  WriteFileOrDie(second_request, Request({WholeEntry("second.bin", second)}));
  RunResult run = Download(Request({WholeEntry("first.bin", first)}),
                           {"--then=" + second_request.string()});
  ASSERT_EQ(0, run.exit_code);
  std::vector<std::string> order;
  for (const Json& f : run.finish)
    order.push_back(f["filepath"]);
  EXPECT_EQ(
      (std::vector<std::string>{
          "__DOWNLOAD_LOCAL_CHECK__", "__DOWNLOAD_REQUEST_START__", "first.bin",
          "__DOWNLOAD_END__", "__DOWNLOAD_LOCAL_CHECK__",
          "__DOWNLOAD_REQUEST_START__", "second.bin", "__DOWNLOAD_END__"}),
      order);
  EXPECT_EQ(first, ReadFileOrEmpty(root_ / "first.bin"));
  EXPECT_EQ(second, ReadFileOrEmpty(root_ / "second.bin"));
}

// Entries waiting for a retry keep their slot but no open file: a server
// answering 503 to everything gets a handful of requests, no entry runs out
// of file descriptors and no empty ".part" file is left behind.
TEST_F(DownloaderEngineTest, RetriesStayWithinTheParallelLimit) {
  std::vector<std::string> entries;
  for (int i = 0; i < 300; ++i) {
    std::string name = "busy/" + std::to_string(i) + ".bin";
    Serve(name, "x");
    entries.push_back(WholeEntry(name, "x"));
  }
  server_.SetRules(R"({"*": {"status": 503}})");
  RunResult run = Download(Request(entries, 4),
                           {"--cancel-after-ms=3000", "--max-open-files=64"});
  ASSERT_EQ(0, run.exit_code);
  for (const Json& f : run.finish)
    EXPECT_FALSE(f.contains("error")) << f;
  // Four slots, each retrying after 0.5, 1 and 2 s: at most 12 requests in
  // 3 s (a little more for the time the driver takes to cancel).
  size_t requests = server_.Requests().size();
  EXPECT_GE(requests, 8u);
  EXPECT_LE(requests, 16u);
  size_t parts = 0;
  for (const auto& file : fs::recursive_directory_iterator(root_))
    parts += file.path().extension() == ".part";
  EXPECT_EQ(0u, parts);
}

// Entries that fail one after another cost the others nothing: after four
// entries answered 503 until they gave up, every file whose first answer
// breaks off midway is resumed and done.
TEST_F(DownloaderEngineTest, FailingEntriesLeaveTheOthersTheirTries) {
  std::vector<std::string> entries;
  std::string rules = "{";
  for (int i = 0; i < 4; ++i) {
    std::string name = "bad/" + std::to_string(i) + ".bin";
    Serve(name, "x");
    entries.push_back(WholeEntry(name, "x"));
    rules += "\"/cdn/" + name + "\": {\"status\": 503}, ";
  }
  std::vector<std::string> cut;
  for (int i = 0; i < 40; ++i) {
    std::string name = "cut/" + std::to_string(i) + ".bin";
    cut.push_back(Bytes(100000, 100 + i));
    Serve(name, cut.back());
    entries.push_back(WholeEntry(name, cut.back()));
    rules +=
        "\"/cdn/" + name + "\": {\"drop_after\": 50000, \"drop_times\": 1}";
    rules += i + 1 < 40 ? ", " : "}";
  }
  server_.SetRules(rules);
  RunResult run = Download(Request(entries, 4));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(4, run.finish.back()["failed"]) << run.finish.back();
  for (int i = 0; i < 4; ++i) {
    std::string error =
        run.FileReport("bad/" + std::to_string(i) + ".bin")["error"];
    EXPECT_NE(std::string::npos,
              error.find("(gave up: no new data from the server for 30 s)"))
        << error;
  }
  for (int i = 0; i < 40; ++i) {
    std::string name = "cut/" + std::to_string(i) + ".bin";
    EXPECT_FALSE(run.FileReport(name).contains("error"))
        << run.FileReport(name);
    EXPECT_TRUE(cut[i] == ReadFileOrEmpty(root_ / name)) << name;
    EXPECT_EQ(2u, RequestsFor(name).size()) << name;
  }
}

// An entry whose server sends the headers and then nothing ends alone after
// 30 s without data, and hands its one slot to the files after it.
TEST_F(DownloaderEngineTest, StalledEntryHandsItsSlotOn) {
  const std::string stalled = Bytes(1000, 60);
  Serve("stalled.bin", stalled);
  std::vector<std::string> entries = {WholeEntry("stalled.bin", stalled)};
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    files.push_back(Bytes(1000, 70 + i));
    Serve("f/" + std::to_string(i) + ".bin", files.back());
    entries.push_back(WholeEntry("f/" + std::to_string(i) + ".bin", files[i]));
  }
  server_.SetRules(R"({"/cdn/stalled.bin": {"stall_after": 0}})");
  RunResult run = Download(Request(entries, 1));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(1, run.finish.back()["failed"]) << run.finish.back();
  const std::string error = run.FileReport("stalled.bin")["error"];
  EXPECT_EQ(0u, error.find("no data from the server for 30 s for ")) << error;
  EXPECT_FALSE(fs::exists(root_ / "stalled.bin"));
  for (int i = 0; i < 10; ++i) {
    const std::string name = "f/" + std::to_string(i) + ".bin";
    EXPECT_TRUE(files[i] == ReadFileOrEmpty(root_ / name)) << name;
  }
}

// The "cost" of the first progress report that shows `bytes`; -1 when none.
double CostAt(const RunResult& run, int64_t bytes) {
  for (const Json& p : run.progress) {
    if (p["bytes"].get<int64_t>() >= bytes)
      return p["cost"].get<double>();
  }
  return -1;
}

// One transfer whose server takes long to answer does not hold up the
// other: with two slots, the small files keep the pace they have alone in
// one slot (plain HTTP keeps the server's own pace high).
TEST_F(DownloaderEngineTest, OneStalledTransferDoesNotSlowTheOthers) {
  suite_test::TestServer plain(suite_test::TestServer::Scheme::kHttp);
  ASSERT_TRUE(plain.Start());
  const std::string slow = Bytes(1000, 15);
  plain.AddFile("cdn/stalled.bin", slow);
  std::vector<std::string> small;
  int64_t small_bytes = 0;
  for (int i = 0; i < 100; ++i) {
    std::string name = "small/" + std::to_string(i) + ".txt";
    std::string data = "small file " + std::to_string(i);
    plain.AddFile("cdn/" + name, data);
    small.push_back(WholeEntry(name, data));
    small_bytes += static_cast<int64_t>(data.size());
  }
  RunResult alone = Download(Request(small, 1, &plain));
  ASSERT_EQ(true, alone.finish.back()["finished"]) << alone.finish.back();
  const double pace = CostAt(alone, small_bytes);
  ASSERT_GT(pace, 0);
  fs::remove_all(root_);

  // The slow answer comes long after the small files should be done.
  plain.SetRules(R"({"/cdn/stalled.bin": {"delay_ms": )" +
                 std::to_string(static_cast<int>(3000 * pace) + 2000) + "}}");
  std::vector<std::string> entries = {WholeEntry("stalled.bin", slow)};
  entries.insert(entries.end(), small.begin(), small.end());
  RunResult run = Download(Request(entries, 2, &plain));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_EQ(slow, ReadFileOrEmpty(root_ / "stalled.bin"));
  const double with_stall = CostAt(run, small_bytes);
  EXPECT_GT(with_stall, 0);
  EXPECT_LT(with_stall, 1.5 * pace + 0.3) << "alone: " << pace << " s";
}

// A size that is no byte count refuses the entry; a body longer than the
// size given fails, however much the server would send.
TEST_F(DownloaderEngineTest, AbsurdSizesAreRefusedAndLongBodiesFail) {
  Serve("x.bin", "x");
  Serve("endless.bin", "e");
  server_.SetRules(R"({"/cdn/endless.bin": {"endless": true}})");
  std::vector<std::string> entries;
  for (const char* size : {"-1", "9223372036854775808", "\"abc\"", "\"-1\""}) {
    Json entry = {
        {"targeturl", "x.bin"},
        {"filepath", std::string("x") + std::to_string(entries.size())},
        {"size", Json::parse(size)},
        {"hash", Md5("x")}};
    entries.push_back(entry.dump());
  }
  entries.push_back(WholeEntry("endless.bin", std::string(1000, 'e')));
  RunResult run = Download(Request(entries));
  ASSERT_EQ(0, run.exit_code);
  for (int i = 0; i < 4; ++i) {
    std::string name = "x" + std::to_string(i);
    Json report = run.FileReport(name);
    ASSERT_TRUE(report.contains("error")) << report;
    EXPECT_EQ(0u, report["error"].get<std::string>().find("bad size "))
        << report;
    EXPECT_FALSE(fs::exists(root_ / name));
  }
  EXPECT_TRUE(RequestsFor("x.bin").empty());
  std::string error = run.FileReport("endless.bin")["error"];
  EXPECT_NE(std::string::npos, error.find("server sent more than 1000 bytes"))
      << error;
  EXPECT_FALSE(fs::exists(root_ / "endless.bin"));
  if (fs::exists(root_ / "endless.bin.part")) {
    EXPECT_LE(fs::file_size(root_ / "endless.bin.part"), 1000u);
  }
  EXPECT_EQ(5, run.finish.back()["failed"]);
}

// A download that starts on https stays there: a redirect to plain http is
// refused (one to https is followed).
TEST_F(DownloaderEngineTest, HttpsIsNotFollowedToPlainHttp) {
  suite_test::TestServer plain(suite_test::TestServer::Scheme::kHttp);
  ASSERT_TRUE(plain.Start());
  const std::string data = Bytes(5000, 16);
  Serve("real.bin", data);
  plain.AddFile("cdn/moved.bin", data);
  server_.SetRules(R"({"/cdn/moved.bin": {"redirect": ")" + plain.base_url() +
                   R"(/cdn/moved.bin"}, "/cdn/elsewhere.bin": {"redirect": ")" +
                   server_.base_url() + R"(/cdn/real.bin"}})");
  RunResult run = Download(Request(
      {WholeEntry("moved.bin", data), WholeEntry("elsewhere.bin", data)}));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_TRUE(run.FileReport("moved.bin").contains("error"))
      << run.FileReport("moved.bin");
  EXPECT_FALSE(fs::exists(root_ / "moved.bin"));
  EXPECT_TRUE(plain.Requests().empty());
  EXPECT_FALSE(run.FileReport("elsewhere.bin").contains("error"))
      << run.FileReport("elsewhere.bin");
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "elsewhere.bin"));
}

// A server that compresses although asked for the plain bytes.
TEST_F(DownloaderEngineTest, GzipEncodedBodyIsStoredDecoded) {
  const std::string data = Bytes(300000, 12) + std::string(300000, 'z');
  Serve("packed.bin", data);
  server_.SetRules(R"({"/cdn/packed.bin": {"gzip": true}})");
  RunResult run = Download(Request({WholeEntry("packed.bin", data)}));
  ASSERT_EQ(0, run.exit_code);
  EXPECT_EQ(true, run.finish.back()["finished"]) << run.finish.back();
  EXPECT_EQ(data, ReadFileOrEmpty(root_ / "packed.bin"));
}

}  // namespace
