#include "launcher/crash_reporter_setup.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/task_annotator.h"
#include "components/crash_reporter/my_crash_handler.h"
#include "platform/settings.h"

namespace {

constexpr char kCrashReporterLibrary[] = "Bugsnare_PC3.dll";

// The started handler, for the crash callback.
MyCrashHandler* g_crash_handler = nullptr;

// Both callbacks run inside the crash handler: plain writes only.
void WriteToStdout(const char* text, size_t size) {
  while (size > 0) {
    ssize_t written = write(STDOUT_FILENO, text, size);
    if (written <= 0)
      return;
    text += written;
    size -= static_cast<size_t>(written);
  }
}

void crashCallBack() {
  static const char kText[] = "crashCallBack\n";
  WriteToStdout(kText, sizeof(kText) - 1);
  // The report names the posted task that was running on the crashing
  // thread. The handler's setters lock only briefly and are called at
  // start-up alone, so the crashing thread cannot hold that lock.
  static char posted_from[512];
  if (g_crash_handler && base::TaskAnnotator::FormatCurrentTaskPostedFrom(
                             posted_from, sizeof(posted_from)) > 0) {
    g_crash_handler->setCustomParam("task_posted_from", posted_from);
  }
}

void postCallBack(const char* file_name, int code) {
  char line[4096 + 64];
  int length = snprintf(line, sizeof(line),
                        "user postCallBack  code = %d filename = %s\n", code,
                        file_name ? file_name : "");
  if (length > 0)
    WriteToStdout(line,
                  std::min(static_cast<size_t>(length), sizeof(line) - 1));
}

using GetInstanceFunction = MyCrashHandler* (*)();

// The handler from the library in `dir`, loaded with `dir` as current
// directory; the library stays loaded for the life of the process.
MyCrashHandler* LoadCrashHandler(const std::string& dir) {
  std::string library = dir + "/" + kCrashReporterLibrary;
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    LOG(WARNING) << "crash reporter not loaded: " << dlerror();
    return nullptr;
  }
  auto get_instance = reinterpret_cast<GetInstanceFunction>(
      dlsym(handle, MY_CRASH_HANDLER_GET_INSTANCE_SYMBOL));
  if (!get_instance)
    return nullptr;
  return get_instance();
}

}  // namespace

bool InitCrashReporter(const std::string& dir) {
  base::FilePath current_dir;
  base::GetCurrentDirectory(&current_dir);
  if (!base::PathExists(base::FilePath(dir + "/" + kCrashReporterLibrary)))
    return false;

  base::SetCurrentDirectory(base::FilePath(dir));
  MyCrashHandler* handler = LoadCrashHandler(dir);
  base::SetCurrentDirectory(current_dir);
  if (!handler)
    return false;

  // The application key is a setting; it goes only to the crash service.
  const std::string app_key =
      platform::GetSetting(platform::Setting::kCrashAppKey);
  const char* const kParams[][2] = {
      {"os_type", "windesktop"},
      {"project", "qv2"},
      {"urs", "unknown"},
      {"server_name", "unknown"},
      {"uid", "unknown"},
      {"username", "unknown"},
      {"error_type", "WINDOWS_NATIVE_ERROR"},
      {"appkey", app_key.c_str()},
      {"engine_version", "rz230915"},
  };
  for (const auto& param : kParams)
    handler->setParam(param[0], param[1]);
  g_crash_handler = handler;
  handler->setCrashCallback(crashCallBack);
  handler->setPostUploadCallback(postCallBack);
  handler->start();
  handler->setCustomParam("pansuite", "True");
  return true;
}
