/*
 * Builds file reports keyed by a path or marker, and turns reports into one-line text for the
 * listener.
 */
#include "components/downloader/job_reports.h"

namespace cv_paxkit {

std::string DumpReport(const nlohmann::ordered_json& json) {
  // Invalid UTF-8, such as an odd byte in a path, is replaced rather than thrown on.
  return json.dump(-1, ' ', false,
                   nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json FileReport(const std::string& filepath) {
  nlohmann::ordered_json report;
  report["filepath"] = filepath;
  return report;
}

}  // namespace cv_paxkit
