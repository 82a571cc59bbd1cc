/*
 * Runs the bootstrap as one sequence of steps: stale work folders are removed, the command line is
 * parsed, and a cleanup run ends there with success. Otherwise the settings resource names are
 * checked, a work folder is prepared and locked, and the payload and settings are unpacked into
 * it. The process then gives back memory, starts setup with a built command line and waits for it.
 * The unpacked files are removed as the registry allows, and the folder is unlocked. The first
 * failing step's code is kept and later steps are skipped, except that the memory release, removal
 * and unlock still run once the folder exists; on success the result is setup's exit code.
 */
#include "installer/bootstrap/bootstrap.h"

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <string>
#include <vector>

#include "base/posix/eintr_wrapper.h"
#include "base/strings/string_util.h"
#include "installer/bootstrap/payload_resources.h"
#include "installer/bootstrap/settings_resources.h"
#include "installer/bootstrap/work_dir.h"
#include "platform/registry.h"

// Passed to posix_spawn so setup inherits this process's environment.
extern char** environ;

namespace installer {

namespace {

constexpr std::u16string_view kInstallArchiveSwitch = u"install-archive";

// SetProcessWorkingSetSize(-1, -1): gives the memory the process holds back
// to the system while it waits for setup. Freed heap goes back, and every
// mapping (the program's own file with its payload above all) is paged out.
void EmptyWorkingSet() {
  malloc_trim(0);
#ifdef MADV_PAGEOUT
  // Each line of /proc/self/maps begins with its range as "start-end" in hex.
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  char buffer[4096];
  size_t used = 0;
  while (true) {
    // One byte is kept free so the filled part can be NUL-terminated for sscanf.
    ssize_t got = read(fd, buffer + used, sizeof(buffer) - 1 - used);
    if (got <= 0)
      break;
    used += static_cast<size_t>(got);
    buffer[used] = 0;
    char* line = buffer;
    // Only complete lines are handled here; a partial last line waits for the next read.
    while (char* end =
               static_cast<char*>(memchr(line, '\n', buffer + used - line))) {
      unsigned long start = 0, stop = 0;
      if (sscanf(line, "%lx-%lx", &start, &stop) == 2 && stop > start) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        void* address = reinterpret_cast<void*>(start);
        madvise(address, stop - start, MADV_PAGEOUT);
      }
      line = end + 1;
    }
    // The unfinished line moves to the front, and the next read appends to it.
    used = static_cast<size_t>(buffer + used - line);
    memmove(buffer, line, used);
  }
  close(fd);
#endif
}

}  // namespace

void AppendPassThroughArgs(const BootstrapConfig& config,
                           CommandText* command) {
  PathText own;
  size_t length = GetOwnFileName(&own);
  if (length == 0 || length >= kMaxPathUnits)
    return;
  // When there is no slash, npos + 1 wraps to 0 and the whole path is the name.
  std::u16string_view own_name = own.view().substr(own.view().rfind(u'/') + 1);
  if (config.arguments.empty())
    return;
  std::u16string_view first = config.arguments[0];
  size_t first_slash = first.rfind(u'/');
  std::u16string_view first_name = first_slash == std::u16string_view::npos
                                       ? first
                                       : first.substr(first_slash + 1);
  std::u16string_view line = config.command_line;
  std::u16string_view rest;
  // The size before anything is appended, so a failed append can be undone, including the blank
  // added on the other branch.
  size_t mark = command->size();
  // A case-insensitive prefix match, e.g. own name "qvdl_mini.exe" with first argument
  // "C:/x/QVDL_MINI" gives "QVDL_MINI", which matches.
  if (base::StartsWith(own_name, first_name,
                       base::CompareCase::INSENSITIVE_ASCII)) {
    // With only the program's name there is nothing to pass on, and `rest` stays empty.
    if (config.argument_count > 1) {
      // From the first blank after the program's name on, blank included.
      size_t at = FindNoCase(line, first_name);
      size_t blank = at == std::u16string_view::npos
                         ? std::u16string_view::npos
                         : line.find(u' ', at + first_name.size());
      if (blank == std::u16string_view::npos)
        return;  // nothing is passed on
      rest = line.substr(blank);
    }
  } else {
    // When the first argument is not this program, the whole command line is passed on after a
    // blank.
    if (!command->Append(u" "))
      return;
    rest = line;
  }
  if (!command->Append(rest))
    command->Truncate(mark);
}

Result StartProcessAndWait(const CommandText& command) {
  std::vector<std::u16string> args = CommandLineToArgv(command.view());
  std::vector<std::string> native(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    // Leaves room for three bytes per UTF-16 unit plus a terminator.
    native[i].resize(args[i].size() * 3 + 1);
    if (!WideToNative(args[i], native[i].data(), native[i].size()))
      return kStartSetupFailed;
    // Shrinks the string to the converted text, dropping the spare room.
    native[i].resize(strlen(native[i].c_str()));
  }
  if (native.empty() || native[0].empty())
    return kStartSetupFailed;
  std::vector<char*> argv;
  argv.reserve(native.size() + 1);
  for (std::string& arg : native)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // argv[0] is used as the path itself; PATH is not searched.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return kStartSetupFailed;
  }
  int status = 0;
  pid_t waited;
  // Retried while interrupted, so a signal does not end the wait.
  waited = HANDLE_EINTR(waitpid(pid, &status, 0));
  if (waited != pid)
    return kWaitForSetupFailed;
  if (WIFEXITED(status))
    return static_cast<Result>(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return static_cast<Result>(128 + WTERMSIG(status));
  return kWaitForSetupFailed;
}

Result LaunchSetupProgram(const BootstrapConfig& config,
                          const PathText& archive_path,
                          const PathText& setup_path) {
  // Any append that does not fit fails the launch with kSetupCommandTooLong.
  CommandText command;
  if (!command.Copy(u"\"") || !command.Append(setup_path.view()) ||
      !command.Append(u"\" --") || !command.Append(kInstallArchiveSwitch) ||
      !command.Append(u"=\"") || !command.Append(archive_path.view()) ||
      !command.Append(u"\"")) {
    return kSetupCommandTooLong;
  }
  // Failing to pass the arguments on does not stop the launch.
  AppendPassThroughArgs(config, &command);
  return StartProcessAndWait(command);
}

bool ShouldRemoveWorkFiles() {
  // Two units hold "0" with its terminator; a longer value does not fit and makes the query fail,
  // which means remove.
  char16_t value[2] = {0, 0};
  uint32_t type = platform::kRegNone;
  uint32_t size = sizeof(value);
  if (platform::RegQueryValue(platform::RegistryHive::kCurrentUser,
                              u"Software\\Corvell", u"ChromeInstallerCleanup",
                              &type, reinterpret_cast<uint8_t*>(value),
                              &size) != platform::kErrorSuccess ||
      type != platform::kRegSz) {
    return true;
  }
  // Two units with the terminator, or one without it (then terminated).
  if (size == 2 * sizeof(char16_t)) {
    if (value[1] != 0)
      return true;
  } else if (size == sizeof(char16_t)) {
    value[1] = 0;
  } else {
    return true;
  }
  // Only the value "0" keeps the files; an empty value still removes them.
  return value[0] != u'0';
}

void RemoveWorkFiles(const PathText& work_dir,
                     const PathText& archive_path,
                     const PathText& setup_path,
                     const SettingsFiles& settings) {
  // Files go first because rmdir only removes an empty folder.
  for (size_t i = 0; i < settings.count; ++i) {
    NativePath file = ToNativePath(settings.paths[i].view());
    // Paths that failed to convert or are empty are skipped.
    if (file.ok && file.bytes[0])
      unlink(file.bytes);
  }
  NativePath archive = ToNativePath(archive_path.view());
  if (archive.ok && archive.bytes[0])
    unlink(archive.bytes);
  NativePath setup = ToNativePath(setup_path.view());
  if (setup.ok && setup.bytes[0])
    unlink(setup.bytes);
  NativePath dir = ToNativePath(work_dir.view());
  if (dir.ok && dir.bytes[0])
    rmdir(dir.bytes);
}

Result RunBootstrap(platform::ResourceModule module) {
  RemoveStaleTempDirs();
  BootstrapConfig config;
  Result result = kSuccess;
  // When parsing fails, nothing is unpacked.
  if (!ParseBootstrapConfig(GetProcessCommandLine(), &config)) {
    result = kSplitCommandLineFailed;
  } else if (config.operation == BootstrapConfig::Operation::kCleanup) {
    result = kSuccess;
  } else {
    // A settings resource that could stand in for a payload ends the run
    // before anything is written.
    result = CheckSettingsResourceNames(module);
    PathText work_dir;
    if (result == kSuccess)
      result = PrepareWorkDir(&work_dir);
    if (result == kSuccess) {
      // The lock is held through unpacking, setup's run and removal.
      int lock = LockWorkDir(work_dir);
      PathText archive_path;
      PathText setup_path;
      SettingsFiles settings;
      result =
          ExtractPayloadResources(module, work_dir, &archive_path, &setup_path);
      if (result == kSuccess)
        result = ExtractSettingsResources(module, work_dir, &settings);
      // Runs even after a failed extraction, before the long wait on setup.
      EmptyWorkingSet();
      if (result == kSuccess)
        result = LaunchSetupProgram(config, archive_path, setup_path);
      // Runs whatever the result, removing whichever paths were filled.
      if (ShouldRemoveWorkFiles())
        RemoveWorkFiles(work_dir, archive_path, setup_path, settings);
      UnlockWorkDir(lock);
    }
  }
  ClearBootstrapConfig(&config);
  return result;
}

}  // namespace installer
