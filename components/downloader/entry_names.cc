/*
 * Gathers the names that entries use while they are fetched: for each entry without an error, its
 * ".part" file and the record name PrefixRecord::PathOf gives for it. Clash then refuses an entry
 * whose destination, or any folder above that destination, is one of those names.
 */
#include "components/downloader/entry_names.h"

#include "components/downloader/prefix_record.h"

namespace cv_paxkit {

std::string PartPathOf(const std::string& path) {
  return path + ".part";
}

TemporaryNames::TemporaryNames(const std::vector<DownloadEntry>& entries) {
  for (const DownloadEntry& entry : entries) {
    if (!entry.error.empty())
      continue;
    std::string part = PartPathOf(entry.path);
    names_.insert(PrefixRecord::PathOf(part));
    names_.insert(std::move(part));
  }
}

TemporaryNames::~TemporaryNames() = default;

std::string TemporaryNames::Clash(const DownloadEntry& entry) const {
  // The destination itself, then each folder on its way.
  const std::string& path = entry.path;
  // The loop tries "a/b/c", then "a/b", then "a", and stops once rfind finds no slash. The check
  // `end > 0` stops it before an empty prefix when the path begins with '/'.
  for (size_t end = path.size(); end != std::string::npos && end > 0;
       end = path.rfind('/', end - 1)) {
    if (names_.count(path.substr(0, end))) {
      return "file path in request is the partial file of another entry: " +
             entry.filepath;
    }
  }
  return std::string();
}

}  // namespace cv_paxkit
