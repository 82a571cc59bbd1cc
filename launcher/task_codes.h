// The small codes and records that pass between the download tasks, the
// worker hosts and the main window.

#ifndef LAUNCHER_TASK_CODES_H_
#define LAUNCHER_TASK_CODES_H_

#include <cstdint>
#include <string>

// The stage of the task manager and the type field of the start-download
// message.
enum DownloadType : int32_t {
  DOWNLOAD_TYPE_NONE = 0,   // nothing requested; also the stage after Stop
  DOWNLOAD_TYPE_PATCH = 2,  // patches, run by FetraDownloadTaskPatchBag
  DOWNLOAD_TYPE_FULL = 5,   // the full package, run by FetraDownloadTaskMiniBag
};

// The kind of a task class; not the same numbers as DownloadType (the
// full-package task, kind 1, belongs to stage 5).
enum TaskKind : int32_t {
  TASK_KIND_MINI_BAG = 1,
  TASK_KIND_PATCH_BAG = 2,
};

// The code that comes with FetraProcessDelegate::ReportFailure.
enum LauncherFailure : int32_t {
  // The download worker was lost for the fifth time.
  LAUNCHER_FAILURE_FETRA_EXITED = 1,
  // The patch applier reported an error.
  LAUNCHER_FAILURE_PATCH = 3,
  // The unzip worker reported a failure, or was lost for the fifth time.
  LAUNCHER_FAILURE_UNZIP = 4,
  // The certificate authority file of the settings cannot be read.
  LAUNCHER_FAILURE_CA_FILE = 5,
};

// A task's latest download figures. The task owns one and passes it by
// constant reference; receivers keep a copy.
struct DownloadStats {
  int64_t bytes = 0;       // downloaded so far
  int64_t size = 0;        // total of the download
  int32_t speed_mb = 0;    // MB/s; -1 while local files are being checked
  float rest_time = 0;     // estimated seconds left
  std::u16string version;  // announced by the worker (output code 3)
};

#endif  // LAUNCHER_TASK_CODES_H_
