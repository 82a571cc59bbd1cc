#ifndef COMPONENTS_DOWNLOADER_ENTRY_NAMES_H_
#define COMPONENTS_DOWNLOADER_ENTRY_NAMES_H_

#include <string>
#include <unordered_set>
#include <vector>

#include "components/downloader/download_request_parser.h"

namespace cv_paxkit {

// The partial file of the entry whose destination is `path`.
std::string PartPathOf(const std::string& path);

// The temporary names of the entries of one request: each entry's partial
// file and the record beside it. No entry may write at another's temporary
// name, nor below it: the two would share one file.
class TemporaryNames {
 public:
  // The names of the entries that are fetched (those without an error).
  explicit TemporaryNames(const std::vector<DownloadEntry>& entries);
  TemporaryNames(const TemporaryNames&) = delete;
  TemporaryNames& operator=(const TemporaryNames&) = delete;
  ~TemporaryNames();

  // Why the entry with destination `path` may not be fetched: `path` or one
  // of its folders is another entry's temporary name. Empty when it may.
  std::string Clash(const DownloadEntry& entry) const;

 private:
  std::unordered_set<std::string> names_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_ENTRY_NAMES_H_
