// Drives CvPaxkitFetra.dll the way the download worker does, for the engine
// tests:
//
//   fetra_engine_driver REQUEST_FILE REPORT_FILE [--then=REQUEST_FILE2]
//                       [--cancel-after-bytes=N] [--cancel-after-ms=N]
//                       [--max-open-files=N] [--max-address-space-mib=N]
//                       [--timeout=SECONDS]
//
// Sends the request in REQUEST_FILE as a "download" command (and at once the
// one in REQUEST_FILE2, when given) and writes every report to REPORT_FILE as
// one line: "P <json>" (progress) or "F <json>" (finish). Ends with 0 after
// one "__DOWNLOAD_END__" per request, 2 after 60 s (or --timeout) without
// them.
// With --cancel-after-bytes it sends the queue-clear and cancel commands once
// a progress report shows N bytes, writes the line "CANCELLED", waits 1.5 s
// for stray reports and ends with 0; --cancel-after-ms does the same once N
// milliseconds have passed. --max-open-files lowers the process's limit of
// open files before the engine starts; --max-address-space-mib lets the
// process's address space grow by at most N MiB from the start of the
// engine on (a larger allocation fails, and an uncaught failure aborts).

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "components/downloader/cv_paxkit_fetra.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_wake;
FILE* g_out = nullptr;
int g_ended = 0;
long long g_bytes = 0;

class Listener : public CvPaxkitFetra::ICvPaxkitDownloadListener {
 public:
  void onProgress(const char* json) const override {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::fprintf(g_out, "P %s\n", json);
    std::fflush(g_out);
    auto report = nlohmann::json::parse(json, nullptr, false);
    if (report.is_object() && report["bytes"].is_number_integer())
      g_bytes = report["bytes"].get<long long>();
    g_wake.notify_all();
  }
  void onFinish(const char* json, int reserved) const override {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::fprintf(g_out, "F %s\n", json);
    std::fflush(g_out);
    auto report = nlohmann::json::parse(json, nullptr, false);
    if (report.is_object() && report["filepath"] == "__DOWNLOAD_END__")
      ++g_ended;
    g_wake.notify_all();
  }
};

const Listener kListener;

const char kQueueClear[] =
    "{\n        \"methodId\":\"downloadqueueclear\"\n    }";
const char kCancel[] = "{\n        \"methodId\":\"downloadcancel\"\n    }";

// The process's address space now, in bytes; 0 when unknown.
unsigned long long AddressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0)
      return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  }
  return 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fetra_engine_driver REQUEST REPORT "
                 "[--cancel-after-bytes=N]\n";
    return 1;
  }
  long long cancel_after = -1;
  long long cancel_after_ms = -1;
  int timeout_seconds = 60;
  std::vector<std::string> requests = {ReadFile(argv[1])};
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    const std::string kCancelArg = "--cancel-after-bytes=";
    const std::string kThenArg = "--then=";
    const std::string kTimeoutArg = "--timeout=";
    if (arg.rfind(kTimeoutArg, 0) == 0)
      timeout_seconds = std::atoi(arg.c_str() + kTimeoutArg.size());
    if (arg.rfind(kCancelArg, 0) == 0)
      cancel_after = std::atoll(arg.c_str() + kCancelArg.size());
    if (arg.rfind(kThenArg, 0) == 0)
      requests.push_back(ReadFile(arg.substr(kThenArg.size())));
    const std::string kCancelMsArg = "--cancel-after-ms=";
    if (arg.rfind(kCancelMsArg, 0) == 0)
      cancel_after_ms = std::atoll(arg.c_str() + kCancelMsArg.size());
    const std::string kMaxFilesArg = "--max-open-files=";
    if (arg.rfind(kMaxFilesArg, 0) == 0) {
      rlimit limit;
      getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur =
          std::strtoull(arg.c_str() + kMaxFilesArg.size(), nullptr, 10);
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1;
    }
  }
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string kMaxSpaceArg = "--max-address-space-mib=";
    if (arg.rfind(kMaxSpaceArg, 0) != 0)
      continue;
    // Each thread's malloc arena would reserve 64 MiB or more of address
    // space; the transfers' many short threads share two.
    mallopt(M_ARENA_MAX, 2);
    const unsigned long long now = AddressSpace();
    const rlimit limit = {
        now + (std::strtoull(arg.c_str() + kMaxSpaceArg.size(), nullptr, 10)
               << 20),
        RLIM_INFINITY};
    if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
      return 1;
  }
  g_out = std::fopen(argv[2], "w");
  if (!g_out)
    return 1;
  auto* inst = CvPaxkitFetra::ICvPaxkitDownloadInterface::getDLInst();
  if (!inst)
    return 3;
  inst->setDownloadListener(&kListener);
  for (const std::string& request : requests)
    inst->sendCommand(request.c_str());
  const int ends = static_cast<int>(requests.size());
  std::unique_lock<std::mutex> lock(g_mutex);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  if (cancel_after >= 0 || cancel_after_ms >= 0) {
    if (cancel_after_ms >= 0) {
      g_wake.wait_for(lock, std::chrono::milliseconds(cancel_after_ms),
                      [&] { return g_ended > 0; });
    } else if (!g_wake.wait_until(lock, deadline, [&] {
                 return g_ended || g_bytes >= cancel_after;
               })) {
      return 2;
    }
    lock.unlock();
    inst->sendCommand(kQueueClear);
    inst->sendCommand(kCancel);
    lock.lock();
    std::fprintf(g_out, "CANCELLED\n");
    std::fflush(g_out);
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return 0;
  }
  if (!g_wake.wait_until(lock, deadline, [&] { return g_ended >= ends; }))
    return 2;
  return 0;
}
