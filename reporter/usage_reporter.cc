/*
 * Builds the records of the two event calls and hands each to SubmitReport with a timeout of 0, so
 * it is posted from a detached thread and the caller gets 0 at once. The order of insertion fixes
 * the order of the keys in the body, because ordered_json keeps it.
 */
#include "reporter/usage_reporter.h"

#include <utility>

#include "reporter/report_sender.h"

namespace reporter {

int ReportOpEvent(std::string op_code, std::string msg, std::string detail) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  // The event members come first, in this order; the machine members are added behind them later.
  record["op_code"] = std::move(op_code);
  record["msg"] = std::move(msg);
  record["detail"] = std::move(detail);
  SubmitReport(kReportType, std::move(record), 0);
  return 0;
}

int ReportProgressEvent(std::string op_code,
                        int use_time,
                        float progress,
                        double cur_speed_kb,
                        int total_time) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["op_code"] = std::move(op_code);
  // A figure of 0 or less leaves its key out: use_time 1, progress 12.5, cur_speed_kb 2048.5 and
  // total_time -1 give op_code, use_time, progress and cur_speed_kb.
  if (use_time > 0)
    record["use_time"] = use_time;
  if (progress > 0)
    record["progress"] = static_cast<double>(progress);
  if (cur_speed_kb > 0)
    record["cur_speed_kb"] = cur_speed_kb;
  if (total_time > 0)
    record["total_time"] = total_time;
  SubmitReport(kReportType, std::move(record), 0);
  return 0;
}

}  // namespace reporter
