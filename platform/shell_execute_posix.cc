#include "platform/shell_execute.h"

#include <gio/gio.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"

extern char** environ;

namespace platform {

bool ShellExecuteRunAsAndWait(const base::FilePath& file, std::string* error) {
  const std::string& path = file.value();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  // The spawn reports a failed exec (no execute right, no interpreter, not
  // a program) as its result.
  const int result =
      posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (result != 0) {
    if (error)
      *error = strerror(result);
    return false;
  }
  int status = 0;
  HANDLE_EINTR(waitpid(pid, &status, 0));
  return true;
}

bool ShellExecuteRunAs(const base::FilePath& file,
                       const std::vector<std::string>& args) {
  const std::string& path = file.value();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes,
                           argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return result == 0;
}

bool ShellExecuteOpenUrl(const std::string& url) {
  // Addresses come from tables and pages: nothing but the web schemes is
  // handed to the desktop, so no page can make it open a local program.
  const bool web =
      url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web)
    return false;
  GError* error = nullptr;
  const bool ok =
      g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error) {
    LOG(WARNING) << "cannot open " << url << ": " << error->message;
    g_error_free(error);
  }
  return ok;
}

}  // namespace platform
