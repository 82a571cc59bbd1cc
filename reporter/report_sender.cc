#include "reporter/report_sender.h"

#include "reporter/report_sender_internal.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "base/logging.h"
#include "base/threading/alt_signal_stack.h"
#include "net/curl_init.h"
#include "net/tls_policy.h"
#include "platform/settings.h"
#include "platform/system_info/system_info.h"
#include "settings/settings_file.h"

namespace reporter {

namespace {

// A report sent without a timeout of its own still ends: a collector that
// accepts the connection and never answers must not hold a report thread,
// its socket and its record for the rest of the process.
constexpr long kUnattendedReportTimeoutSeconds = 30;

// When the process ends, reports under way get this long to be delivered;
// those still under way then are abandoned, and the exit waits at most
// kAbandonWait more for their threads (every transfer checks at least once
// a second whether it is abandoned).
constexpr auto kFinishWait = std::chrono::seconds(2);
constexpr auto kAbandonWait = std::chrono::seconds(1);

// A report waits at most this long for the reports submitted before it;
// then it is sent anyway, so that a collector that never answers cannot
// hold every later report.
constexpr auto kTurnWait = std::chrono::seconds(5);

// The report threads in flight. Report threads are detached (the caller
// never waits), but the process keeps count of them. Reports are delivered
// in the order they were submitted: each posts only when every report
// submitted before it has ended (or kTurnWait has passed). When the
// process ends, the reports under way get kFinishWait to finish; then
// every transfer still under way is abandoned and the exit waits for those
// threads to let go of the transfer and TLS libraries before they are torn
// down. Lives for the whole process (never destroyed).
class ReportsInFlight {
 public:
  // The report's place in the order; none once the process is ending (the
  // report is dropped).
  std::optional<uint64_t> Begin() {
    std::lock_guard<std::mutex> hold(lock_);
    if (abandoned_)
      return std::nullopt;
    uint64_t ticket = next_ticket_++;
    under_way_.insert(ticket);
    return ticket;
  }
  void End(uint64_t ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    under_way_.erase(ticket);
    changed_.notify_all();
  }
  // Waits until the reports submitted before `ticket` have ended (bounded
  // by kTurnWait). False when the report is abandoned instead.
  bool WaitForTurn(uint64_t ticket) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, kTurnWait, [&] {
      return abandoned_ || *under_way_.begin() == ticket;
    });
    return !abandoned_;
  }
  bool abandoned() const { return abandoned_flag_.load(); }

  // Lets the reports under way finish (bounded), then tells every transfer
  // still running to stop and waits (bounded) for the threads.
  void FinishOrAbandonAll() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, kFinishWait, [this] { return under_way_.empty(); });
    abandoned_ = true;
    abandoned_flag_ = true;
    changed_.notify_all();
    changed_.wait_for(hold, kAbandonWait,
                      [this] { return under_way_.empty(); });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  uint64_t next_ticket_ = 0;
  std::set<uint64_t> under_way_;
  bool abandoned_ = false;
  std::atomic<bool> abandoned_flag_{false};
};

ReportsInFlight* g_reports = nullptr;

// The transfer library's process-wide state is set up once, on the thread
// that submits the first report, before any report thread can use it, and
// never torn down by the reporter: other transfers of the process rely on
// it. Right after it, the exit hook is registered; exit hooks run in the
// reverse order of registration, so the hook ends the reports in flight
// before the TLS library's own exit clean-up runs.
void EnsureTransferLibraryInitialized() {
  static std::once_flag once;
  std::call_once(once, [] {
    net::InitCurlOnce();
    g_reports = new ReportsInFlight;
    std::atexit([] { g_reports->FinishOrAbandonAll(); });
  });
}

// The transfer's progress callback: a non-zero answer stops it.
int StopWhenAbandoned(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return g_reports && g_reports->abandoned() ? 1 : 0;
}

// The body of a report thread: the machine is described at once, the
// record is posted in its turn.
void SendOnOwnThread(ReportJob job, uint64_t ticket) {
  {
    base::ScopedAltSignalStack signal_stack;
    MachineDescription machine = GatherMachineDescription();
    if (g_reports->WaitForTurn(ticket))
      PostReportWithMachine(std::move(job), machine);
  }
  // The TLS library's state of this thread goes now, not in a thread-exit
  // hook that could race with the library's exit clean-up.
  OPENSSL_thread_stop();
  // Nothing of the report or of the libraries is touched after this.
  g_reports->End(ticket);
}

std::string FirstOrEmpty(const std::vector<std::string>& list) {
  return list.empty() ? std::string() : list.front();
}

}  // namespace

int SubmitReport(std::string type, nlohmann::ordered_json record, int timeout) {
  EnsureTransferLibraryInitialized();
  ReportJob job{std::move(type), std::move(record), timeout};
  if (timeout > 0) {
    PostReport(std::move(job));
    return 0;
  }
  std::optional<uint64_t> ticket = g_reports->Begin();
  if (!ticket)
    return 0;  // The process is ending.
  try {
    std::thread(&SendOnOwnThread, std::move(job), *ticket).detach();
  } catch (const std::system_error& e) {
    // No thread, no report; the caller goes on as if it had been sent.
    g_reports->End(*ticket);
    LOG(WARNING) << "usage report dropped: " << e.what();
  }
  return 0;
}

MachineDescription GatherMachineDescription() {
  MachineDescription machine;
  machine.now_text = platform::GetNowText();
  machine.os_info = platform::GetOsInfo();
  machine.cpu_mhz = platform::GetCpuMhz(0);
  machine.cpu_desc = platform::GetCpuDesc();
  machine.cpu_count = platform::GetCpuCount();
  machine.ram_mb = platform::GetTotalRamMb();
  machine.video_cards = platform::GetVideoCardInfo();
  machine.mac_addresses = platform::GetMacAddr();
  return machine;
}

void AddMachineMembers(const std::string& type,
                       const MachineDescription& machine,
                       nlohmann::ordered_json* record) {
  nlohmann::ordered_json& r = *record;
  r["type"] = type;
  r["source"] = "corvell_p1";
  r["project"] = "qv2";
  r["t_when"] = machine.now_text;
  r["mac"] = FirstOrEmpty(machine.mac_addresses);
  r["os_info"] = machine.os_info;
  r["cpu_info"] = machine.cpu_desc;
  r["cpu_hz"] = machine.cpu_mhz;
  r["cpu_num"] = machine.cpu_count;
  r["ram"] = machine.ram_mb;
  r["gpu_info"] = FirstOrEmpty(machine.video_cards);
}

std::string PrintReportBody(const nlohmann::ordered_json& record) {
  // System texts are not always valid UTF-8; a byte that is not becomes
  // U+FFFD instead of failing the whole record.
  return record.dump(1, '\t', false,
                     nlohmann::ordered_json::error_handler_t::replace);
}

bool UsesSecureTransport(const std::string& os_info) {
  return os_info.find(" XP ") == std::string::npos;
}

size_t ReadReportBody(char* buffer, size_t size, size_t nitems, void* state) {
  auto* body = static_cast<ReportBodyState*>(state);
  if (body->remaining == 0)
    return 0;
  size_t room = 0;
  if (__builtin_mul_overflow(size, nitems, &room))
    room = SIZE_MAX;
  size_t count = std::min(room, body->remaining);
  std::memcpy(buffer, body->position, count);
  body->position += count;
  body->remaining -= count;
  return count;
}

void PostReport(ReportJob job) {
  PostReportWithMachine(std::move(job), GatherMachineDescription());
}

void PostReportWithMachine(ReportJob job, const MachineDescription& machine) {
  AddMachineMembers(job.type, machine, &job.record);
  const bool secure = UsesSecureTransport(machine.os_info);
  std::string body = PrintReportBody(job.record);
  job.record = nullptr;

  CURL* curl = curl_easy_init();
  if (!curl)
    return;
  const std::string url =
      (secure ? "https://" : "http://") +
      platform::GetSetting(platform::Setting::kStatisticsHost);
  ReportBodyState state{body.data(), body.size()};
  net::ApplyTlsPolicy(curl, url, net::TlsSettings{settings::CaFile()},
                      net::Redirects::kNotFollowed);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadReportBody);
  curl_easy_setopt(curl, CURLOPT_READDATA, &state);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT,
                   job.timeout > 0 ? static_cast<long>(job.timeout)
                                   : kUnattendedReportTimeoutSeconds);
  // Report threads must not be interrupted by the resolver's alarm signal.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A report still under way when the process ends is abandoned.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopWhenAbandoned);

  CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK && !(result == CURLE_ABORTED_BY_CALLBACK &&
                              g_reports && g_reports->abandoned()))
    fprintf(stderr, "curl_easy_perform() failed: %s\n",
            curl_easy_strerror(result));
  curl_easy_cleanup(curl);
}

}  // namespace reporter
