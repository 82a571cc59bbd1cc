// Sending a usage record: the machine description is added on the sending
// thread, the record is printed as indented JSON and posted over HTTP(S) to
// the statistics host.

#ifndef REPORTER_REPORT_SENDER_H_
#define REPORTER_REPORT_SENDER_H_

#include <string>

#include <nlohmann/json.hpp>

namespace reporter {

// The report type of every record of the suite.
inline constexpr char kReportType[] = "qvLumiset";

// Sends `record`. With a timeout above 0 the record is posted on the calling
// thread, which returns when the transfer has ended; otherwise a detached
// thread of its own posts it and this returns at once; such reports reach
// the endpoint in the order they were submitted. When the process ends (by
// exit or by returning from main), reports still under way get up to 2 s
// to be delivered; then their transfers are stopped and the exit waits at
// most 1 s more for their threads. Returns 0.
int SubmitReport(std::string type, nlohmann::ordered_json record, int timeout);

}  // namespace reporter

#endif  // REPORTER_REPORT_SENDER_H_
