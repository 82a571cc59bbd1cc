/*
 * Walks the request's entries in order, moving each into job_->work. An entry is failed at once
 * when it already has an error, repeats a path, clashes with another entry's temporary names, or
 * has a folder at one of its names. Otherwise the destination is kept when its size and digest
 * match. A partial file is either finished, kept so the fetch can resume from its end, or removed.
 * Every entry that is not done goes to `pending`, with its size added to the job. Progress goes
 * out through DiskReport at most every kReportInterval. When Stopped() becomes true, the check
 * returns false.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "components/downloader/entry_names.h"
#include "components/downloader/job_reports.h"
#include "components/downloader/job_runner.h"
#include "components/downloader/own_file.h"
#include "components/downloader/prefix_record.h"
#include "components/downloader/size_sum.h"

namespace cv_paxkit {

namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(250);

// Folders looked at during one local check. Nothing can be on disk in a
// folder that does not exist, so a fresh download of thousands of files
// looks at each of their folders once instead of at each file.
class FolderPresence {
 public:
  // Returns false only when stat reports the folder missing (ENOENT); any other stat error counts
  // as "may hold". A path with no slash, or only a leading one, always may. Each folder's result
  // is cached.
  bool MayHold(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
      return true;
    const std::string folder = path.substr(0, slash);
    auto it = known_.find(folder);
    if (it == known_.end()) {
      struct stat st;
      const bool missing = stat(folder.c_str(), &st) != 0 && errno == ENOENT;
      it = known_.emplace(folder, !missing).first;
    }
    return it->second;
  }

 private:
  std::unordered_map<std::string, bool> known_;
};

// Why the entry cannot be fetched into `w`'s names: a folder stands at one
// of them. The folder is left as it is, with all it holds.
std::string FolderInTheWay(const EntryWork& w) {
  // The destination, the partial file, and the record beside the partial file.
  for (const std::string& name :
       {w.path, w.part_path, PrefixRecord::PathOf(w.part_path)}) {
    if (LookAtOwnName(name) == OwnName::kFolder)
      return "a folder stands at " + name + ", needed for " + w.entry.filepath;
  }
  return std::string();
}

}  // namespace

bool JobRunner::LocalCheck() {
  int64_t total = 0;
  for (const DownloadEntry& e : job_->request.entries)
    total = AddSizes(total, e.expected_size);
  int64_t checked = 0;
  std::unordered_set<std::string> seen;
  const TemporaryNames temporary(job_->request.entries);
  FolderPresence folders;
  last_report_ = Now();
  // Makes the HashFile progress callback. `base` is the bytes already checked before this file and
  // `n` is the bytes hashed of it. Returning false stops the hashing once the job is stopped.
  auto hashed = [&](int64_t base) {
    return [this, base, total](int64_t n) {
      if (Now() - last_report_ >= kReportInterval)
        DiskReport("", total, AddSizes(base, n));
      return !Stopped();
    };
  };
  job_->work.reserve(job_->request.entries.size());
  for (DownloadEntry& requested : job_->request.entries) {
    EntryWork w;
    w.entry = std::move(requested);
    const DownloadEntry& entry = w.entry;
    std::string error = entry.error;
    w.path = entry.path;
    w.part_path = PartPathOf(w.path);
    // The first entry with a given path proceeds; each later one fails.
    if (error.empty() && !seen.insert(w.path).second)
      error = "duplicate file path in request: " + entry.filepath;
    if (error.empty())
      error = temporary.Clash(entry);
    const int64_t expected = entry.expected_size;
    // When the folder is missing there is nothing to look at, so no file is hashed or removed.
    const bool on_disk = error.empty() && folders.MayHold(w.path);
    if (on_disk)
      error = FolderInTheWay(w);
    if (!error.empty()) {
      FileError(entry.filepath, error);
      checked = AddSizes(checked, expected);
      job_->work.push_back(std::move(w));
      continue;
    }
    w.md5 = std::make_unique<Md5Hasher>();
    if (on_disk)
      PrefixRecord::Settle(w.part_path);
    int64_t size = 0;
    bool done = false;
    if (on_disk && LookAtOwnName(w.path, &size) == OwnName::kFile) {
      // An unknown size (-1) hashes whatever file is there. A known size must match before any
      // hashing.
      if (expected < 0 || size == expected) {
        int64_t n = HashFile(w.path, -1, w.md5.get(), hashed(checked));
        if (Stopped())
          return false;
        done = n >= 0 && SameDigest(w.md5->FinishHex(), entry.hash);
      }
      if (done)
        unlink(w.part_path.c_str());  // A stale partial copy.
      else
        unlink(w.path.c_str());
      // Clears the hasher so the partial file, or fresh data, is hashed from the start.
      w.md5->Reset();
    }
    if (!done && on_disk &&
        LookAtOwnName(w.part_path, &size) == OwnName::kFile) {
      // A partial file larger than the whole entry is removed without being hashed.
      if (expected >= 0 && size > expected) {
        unlink(w.part_path.c_str());
      } else {
        int64_t n = HashFile(w.part_path, size, w.md5.get(), hashed(checked));
        if (Stopped())
          return false;
        if (n < 0) {
          w.md5->Reset();
          unlink(w.part_path.c_str());
        } else if (n == expected) {
          done = SameDigest(w.md5->FinishHex(), entry.hash) &&
                 rename(w.part_path.c_str(), w.path.c_str()) == 0;
          if (!done)
            unlink(w.part_path.c_str());
        } else if (n == 0) {
          unlink(w.part_path.c_str());  // Holds nothing.
        } else {
          // The hasher keeps the state of these n bytes, so fetching continues at offset n.
          w.resume = n;
        }
      }
    }
    if (done) {
      checked = AddSizes(checked, expected >= 0 ? expected : size);
      DiskReport(entry.filepath, total, checked);
    } else {
      checked = AddSizes(checked, expected);
      job_->pending.push_back(job_->work.size());
      // With an unknown size (-1) and 300 bytes resumed, the job counts 300.
      job_->size = AddSizes(job_->size, std::max<int64_t>(expected, w.resume));
      job_->bytes += w.resume;
      if (Now() - last_report_ >= kReportInterval)
        DiskReport("", total, checked);
    }
    job_->work.push_back(std::move(w));
    if (Stopped())
      return false;
  }
  return true;
}

}  // namespace cv_paxkit
