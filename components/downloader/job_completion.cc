#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "components/downloader/job_reports.h"
#include "components/downloader/job_runner.h"

namespace cv_paxkit {

// The entry's data is complete: it becomes the destination when its digest
// is the one asked for.
void JobRunner::Verify(Transfer* t) {
  if (t->mode == TransferMode::kWhole) {
    VerifyWhole(t);
    return;
  }
  EntryWork& w = job_->work[t->index];
  if (t->stream.fd >= 0) {
    job_->writer->Drain(&t->stream);
    w.part_file = IdentityOf(t->stream.fd);
    close(t->stream.fd);
    t->stream.fd = -1;
  }
  // Whatever stands at the partial file's name now is not renamed unless it
  // is the file written and hashed; nor is it removed.
  if (!IsStillAt(w.part_path, w.part_file)) {
    Finish(t, "the partial file " + w.part_path +
                  " was replaced while it was written for " + w.entry.filepath);
    return;
  }
  std::string digest = w.md5->FinishHex();
  if (!SameDigest(digest, w.entry.hash)) {
    unlink(w.part_path.c_str());
    Finish(t, "md5 mismatch for " + w.entry.filepath + ": expected " +
                  w.entry.hash + ", got " + digest);
    return;
  }
  if (rename(w.part_path.c_str(), w.path.c_str()) != 0) {
    Finish(t, "cannot rename " + w.part_path + ": " + std::strerror(errno));
    return;
  }
  job_->retries->Progressed();
  Finish(t, std::string());
}

// A small entry received into memory: when its digest matches it is handed
// to the file writer, which makes the destination whole while transfers go
// on; the entry is reported once the file is made (ReportMadeFiles). A write
// cut short leaves a file that the next run's local check finds wrong.
void JobRunner::VerifyWhole(Transfer* t) {
  EntryWork& w = job_->work[t->index];
  std::string data;
  data.swap(t->buffer);
  w.md5->Update(data.data(), data.size());
  std::string digest = w.md5->FinishHex();
  if (!SameDigest(digest, w.entry.hash)) {
    Finish(t, "md5 mismatch for " + w.entry.filepath + ": expected " +
                  w.entry.hash + ", got " + digest);
    return;
  }
  MakeFolderOf(w.path);
  EndAttempt(t);
  job_->files->Write(t->index, w.path, std::move(data));
  t->job = nullptr;  // Marks the transfer for removal.
}

void JobRunner::ReportMadeFiles() {
  for (SmallFileWriter::Outcome& made : job_->files->TakeOutcomes()) {
    const std::string& filepath = job_->work[made.index].entry.filepath;
    if (!made.error.empty()) {
      FileError(filepath, made.error);
      continue;
    }
    job_->retries->Progressed();
    Report(false, FileReport(filepath));
  }
}

// Ends the entry: reported done when `error` is empty, failed otherwise.
void JobRunner::Finish(Transfer* t, const std::string& error) {
  EntryWork& w = job_->work[t->index];
  EndAttempt(t);
  ClosePart(t);  // Partial data stays for a later resume.
  if (w.split) {
    // A range that failed ends the entry, with all its other ranges.
    for (auto& other : job_->transfers) {
      if (other.get() == t || !other->job || other->index != t->index)
        continue;
      EndAttempt(other.get());
      ClosePart(other.get());
      other->job = nullptr;
    }
    EndSplit(t->index, true);
  }
  if (error.empty())
    Report(false, FileReport(w.entry.filepath));
  else
    FileError(w.entry.filepath, error);
  t->job = nullptr;  // Marks the transfer for removal.
}

void JobRunner::ReportEnd() {
  Json end = FileReport(kDownloadEnd);
  int count = static_cast<int>(job_->work.size());
  end["finished"] = job_->failed == 0;
  if (job_->failed == 0)
    end["error"] = "";
  else if (job_->failed == 1)
    end["error"] = job_->first_error;
  else
    end["error"] = std::to_string(job_->failed) + " of " +
                   std::to_string(count) +
                   " files failed, first: " + job_->first_error;
  end["count"] = count;
  end["failed"] = job_->failed;
  Report(false, end);
}

}  // namespace cv_paxkit
