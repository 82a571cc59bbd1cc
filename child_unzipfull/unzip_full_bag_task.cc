/*
 * Runs one unpack of the game package on a thread of its own and reports back over IPC. The
 * constructor registers the task for its routing id and posts UnpackDataTask to job_thread_. That
 * job checks for the 7-Zip library, clears executables, picks the archive and extracts it, with
 * the kit calling the On* callbacks on that same thread. Each reply goes through Send, which posts
 * it to the loop captured at construction. The destructor removes the route, then joins the job
 * thread.
 */
#include "child_unzipfull/unzip_full_bag_task.h"

#include <exception>
#include <memory>

#include "base/bind.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/threading/thread_task_runner_handle.h"
#include "child_unzipfull/unpack_steps.h"
#include "components/archive/bit7z/bit7z.h"
#include "fetra/src/content/child/child_thread_impl.h"

namespace unzip {

namespace {

// The 7-Zip library, looked up in the current directory (the launcher
// starts the worker in its own directory).
const char kSevenZipLibrary[] = "7za.dll";
const char kSevenZipLibraryPath[] = "./7za.dll";

}  // namespace

UnZipFullBagTask::UnZipFullBagTask(const UnZipParams& params)
    : main_loop_(base::ThreadTaskRunnerHandle::Get()),
      routing_id_(params.routing_id),
      source_dir_(params.source_dir),
      output_dir_(params.output_dir),
      job_thread_("UnpackFullBagProcess") {
  // With no current child thread the route is skipped, but the job still starts.
  if (content::ChildThreadImpl* thread = content::ChildThreadImpl::current())
    thread->GetRouter()->AddRoute(routing_id_, this);  // result ignored
  // Started last, so source_dir_ and output_dir_, which the job reads, are already set.
  RunTaskUnpackDataTask();
}

UnZipFullBagTask::~UnZipFullBagTask() {
  if (content::ChildThreadImpl* thread = content::ChildThreadImpl::current())
    thread->GetRouter()->RemoveRoute(routing_id_);
  // Lets a running job finish, then joins the thread.
  job_thread_.Stop();
}

bool UnZipFullBagTask::OnMessageReceived(const IPC::Message& msg) {
  return false;
}

void UnZipFullBagTask::RunTaskUnpackDataTask() {
  job_thread_.Start();
  // The raw pointer holds because the destructor's Stop() waits for the job before any member goes
  // away.
  job_thread_.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(&UnZipFullBagTask::UnpackDataTask,
                                base::Unretained(this)));
}

void UnZipFullBagTask::UnpackDataTask() {
  // Checked before loading, so a missing library gets its own text instead of a kit load error.
  if (!base::PathExists(base::FilePath(kSevenZipLibrary))) {
    SendOutput(1, kNoLibraryText);
    return;
  }
  // The kit raises its errors as exceptions; none leaves this job.
  std::unique_ptr<bit7z::Bit7zLibrary> library;
  try {
    library = std::make_unique<bit7z::Bit7zLibrary>(kSevenZipLibraryPath);
  } catch (const bit7z::BitException& e) {
    LOG(ERROR) << "UnpackDataTask: " << e.what();
    SendOutput(1, ExtractionErrorText(e.code()));
    return;
  }

  const base::FilePath source_dir =
      base::FilePath::FromUTF8Unsafe(base::UTF16ToUTF8(source_dir_));
  // Executables are deleted before the search, whatever archive is found afterwards.
  DeleteExeFiles(source_dir);

  base::FilePath archive;
  // Fills archive_stem_ before extraction, so the progress callback reads it later on this same
  // thread.
  if (!FindPackageArchive(source_dir, &archive, &archive_stem_)) {
    SendOutput(1, kIncompleteFilesText);
    return;
  }

  try {
    bit7z::BitExtractor extractor(*library, bit7z::BitFormat::SevenZip);
    extractor.setOverwriteMode(bit7z::OverwriteMode::Overwrite);
    // The kit reports the total before any progress, so total_ is set by the time OnUnpackProgress
    // divides by it.
    extractor.setTotalCallback(
        [this](uint64_t value) { OnUnpackTotal(value); });
    // OnUnpackProgress always returns true.
    extractor.setProgressCallback(
        [this](uint64_t done) { return OnUnpackProgress(done); });
    // Each extracted file is reported as a finish message with code 0 and its name.
    extractor.setFileCallback(
        [this](const std::string& name) { OnUnpackFile(name); });
    extractor.extract(archive.AsUTF8Unsafe(), base::UTF16ToUTF8(output_dir_));
  } catch (const bit7z::BitException& e) {
    LOG(ERROR) << "UnpackDataTask: extracting " << archive.AsUTF8Unsafe()
               << " failed (" << e.code() << "): " << e.what();
    SendOutput(1, ExtractionErrorText(e.code()));
  } catch (const std::exception& e) {
    // Out of memory and the like: a failure like any other, not a crash.
    LOG(ERROR) << "UnpackDataTask: extracting " << archive.AsUTF8Unsafe()
               << " failed: " << e.what();
    // -1 is passed as the code for failures that carry no kit code.
    SendOutput(1, ExtractionErrorText(-1));
  }
  // Released on this thread, after the extractor that used it has gone out of scope in the try
  // block.
  library.reset();
}

void UnZipFullBagTask::OnUnpackTotal(uint64_t value) {
  total_ = value;
}

bool UnZipFullBagTask::OnUnpackProgress(uint64_t done) {
  const float progress = UnpackProgress(done, total_);
  SendProgress(progress);
  // Progress above 1 happens only once done reaches the total. For a .7z archive the stem is then
  // sent as output code 2, on each such call.
  if (progress > 1.0f && !archive_stem_.empty())
    SendOutput(2, archive_stem_);
  return true;
}

void UnZipFullBagTask::OnUnpackFile(const std::string& name) {
  SendFinish(0, base::UTF8ToUTF16(name));
}

void UnZipFullBagTask::SendProgress(float progress) {
  Send(new UnZipProcessHostMsg_ProgressInfo(routing_id_, progress));
}

void UnZipFullBagTask::SendOutput(int32_t code, const std::u16string& text) {
  Send(new UnZipProcessHostMsg_OutputInfo(routing_id_, {code, text}));
}

void UnZipFullBagTask::SendFinish(int32_t code, const std::u16string& text) {
  Send(new UnZipProcessHostMsg_FinishInfo(routing_id_, {code, text}));
}

void UnZipFullBagTask::Send(IPC::Message* msg) {
  // The closure owns the message; a loop that is gone drops both.
  main_loop_->PostTask(FROM_HERE,
                       base::BindOnce(
                           [](std::unique_ptr<IPC::Message> message) {
                             // Looked up when the posted task runs on the main loop. Without a
                             // current child thread there, the unique_ptr destroys the message
                             // unsent.
                             if (content::ChildThreadImpl* thread =
                                     content::ChildThreadImpl::current()) {
                               thread->Send(message.release());
                             }
                           },
                           std::unique_ptr<IPC::Message>(msg)));
}

}  // namespace unzip
