#include "reporter/report_sender.h"

#include "reporter/report_sender_internal.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/logging.h"
#include "platform/settings.h"
#include "platform/system_info/system_info.h"

namespace reporter {

namespace {

// A report sent without a timeout of its own still ends: a collector that
// accepts the connection and never answers must not hold a report thread,
// its socket and its record for the rest of the process.
constexpr long kUnattendedReportTimeoutSeconds = 30;

// The transfer library's process-wide state is set up once, on the thread
// that submits the first report, before any report thread can use it. It
// is never torn down: other transfers of the process rely on it, and
// abandoned report threads may still be running at exit.
void EnsureTransferLibraryInitialized() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
  try {
    std::thread(&PostReport, std::move(job)).detach();
  } catch (const std::system_error& e) {
    // No thread, no report; the caller goes on as if it had been sent.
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
  const std::string url = (secure ? "https://" : "http://") +
                          platform::GetSetting("reporter", "statisticsHost");
  ReportBodyState state{body.data(), body.size()};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadReportBody);
  curl_easy_setopt(curl, CURLOPT_READDATA, &state);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT,
                   job.timeout > 0 ? static_cast<long>(job.timeout)
                                   : kUnattendedReportTimeoutSeconds);
  // Report threads must not be interrupted by the resolver's alarm signal.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca_file = platform::CaFile();
  if (!ca_file.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());

  CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK)
    fprintf(stderr, "curl_easy_perform() failed: %s\n",
            curl_easy_strerror(result));
  curl_easy_cleanup(curl);
}

}  // namespace reporter
