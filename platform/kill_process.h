#ifndef PLATFORM_KILL_PROCESS_H_
#define PLATFORM_KILL_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// A process held open by a process descriptor. While it is held, the
// operations below reach that process and no other, even when it ends and
// its number is given to a new process.
class OpenedProcess {
 public:
  OpenedProcess(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  OpenedProcess(OpenedProcess&& other) noexcept;
  OpenedProcess& operator=(OpenedProcess&& other) noexcept;
  ~OpenedProcess();

  pid_t pid() const { return pid_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;  // Owned; -1 on kernels without process descriptors.
  pid_t pid_ = 0;
};

// Opens every process (other than this one) whose executable file name is
// exactly `exe_name_utf8` (whole name, case-sensitive, no folder), in
// process-table order. The name is read after the process was opened and
// only counts when the opened process was still running after the read, so
// it is the name of that process. The name is that of the executable file
// of the process image; when that cannot be read, the name the process was
// started under.
std::vector<OpenedProcess> OpenProcessesByName(
    const std::string& exe_name_utf8);
// OpenProcessesByName for each of several names, from one walk over the
// process table: entry i holds the processes named `exe_names_utf8[i]`.
std::vector<std::vector<OpenedProcess>> OpenProcessesByNames(
    const std::vector<std::string>& exe_names_utf8);

// Kills `process` and waits up to 1000 ms for it to end. Nothing happens
// when it has ended already.
void KillAndWait(const OpenedProcess& process);

// Opens and kills every process of that name, one after the other. A
// process that cannot be killed is skipped; nothing is reported.
void KillProcessesByName(const std::string& exe_name_utf8);
// KillProcessesByName for each name in turn (every process of the first
// name, then every process of the second, ...), from one walk over the
// process table.
void KillProcessesByNames(const std::vector<std::string>& exe_names_utf8);

}  // namespace platform

#endif  // PLATFORM_KILL_PROCESS_H_
