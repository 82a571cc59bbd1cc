// The steps of sending a usage record, apart for the tests; the programs use
// reporter/report_sender.h.

#ifndef REPORTER_REPORT_SENDER_INTERNAL_H_
#define REPORTER_REPORT_SENDER_INTERNAL_H_

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reporter/report_sender.h"

namespace reporter {

// A record on its way out. The sending thread owns its copy of the job and
// with it the record.
struct ReportJob {
  std::string type;
  nlohmann::ordered_json record;  // The event's own members, in order.
  int timeout = 0;                // Seconds; 0 or less sends asynchronously.
};

// Gathers the machine description, completes the record and posts it. Runs
// on the sending thread.
void PostReport(ReportJob job);

// The machine description that completes a record.
struct MachineDescription {
  std::string now_text;
  std::string os_info;
  unsigned int cpu_mhz = 0;
  std::string cpu_desc;
  int cpu_count = 0;
  unsigned int ram_mb = 0;
  std::vector<std::string> video_cards;
  std::vector<std::string> mac_addresses;
};

// Asks the probes, in the order the record lists them.
MachineDescription GatherMachineDescription();

// PostReport() with a given description.
void PostReportWithMachine(ReportJob job, const MachineDescription& machine);

// Adds the members of the machine description behind the event's members.
void AddMachineMembers(const std::string& type,
                       const MachineDescription& machine,
                       nlohmann::ordered_json* record);

// The record as the request body: indented JSON.
std::string PrintReportBody(const nlohmann::ordered_json& record);

// Plain HTTP only for the systems whose TLS cannot reach the endpoint:
// those whose operating-system text contains " XP ".
bool UsesSecureTransport(const std::string& os_info);

// The state of ReadReportBody(): what is left of the body.
struct ReportBodyState {
  const char* position = nullptr;
  size_t remaining = 0;
};

// The upload callback of the transfer: copies up to size * nitems bytes of
// the body into `buffer` and returns how many; 0 at the end.
size_t ReadReportBody(char* buffer, size_t size, size_t nitems, void* state);

}  // namespace reporter

#endif  // REPORTER_REPORT_SENDER_INTERNAL_H_
