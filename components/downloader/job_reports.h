#ifndef COMPONENTS_DOWNLOADER_JOB_REPORTS_H_
#define COMPONENTS_DOWNLOADER_JOB_REPORTS_H_

#include <string>

#include <nlohmann/json.hpp>

namespace cv_paxkit {

// The markers that reports carry in place of a file path.
inline constexpr char kLocalCheck[] = "__DOWNLOAD_LOCAL_CHECK__";
inline constexpr char kRequestStart[] = "__DOWNLOAD_REQUEST_START__";
inline constexpr char kDownloadEnd[] = "__DOWNLOAD_END__";

// Report text as the listener receives it.
std::string DumpReport(const nlohmann::ordered_json& json);
// A finish report of `filepath` (a file or a marker).
nlohmann::ordered_json FileReport(const std::string& filepath);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_JOB_REPORTS_H_
