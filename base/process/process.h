// A child process started by LaunchProcess.
//
// A Process holds a pidfd of the child. Copies made with Duplicate() share
// one record of the child, so whichever copy learns of the end first reaps
// the child and the others read the same exit code.
//
// Exit codes follow the worker conventions of the suite: a normal exit gives
// its code; a child ended by Terminate(code) reports `code`; a child ended by
// a signal from elsewhere reports 1 for SIGKILL and SIGTERM, 0xC000013A for
// SIGINT (these three read as "killed" in the termination status table) and
// 128 + the signal number for any other signal (which reads as "crashed").

#ifndef BASE_PROCESS_PROCESS_H_
#define BASE_PROCESS_PROCESS_H_

#include <memory>

#include "base/process/process_handle.h"
#include "base/time/time.h"

namespace base {

namespace internal {
struct ProcessRecord;
}

class Process {
 public:
  // An invalid process.
  Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  // Takes over a child of this process with the given pid; the child must not
  // have been reaped. Gives an invalid Process when no pidfd can be opened.
  static Process AdoptChild(ProcessId pid);

  bool IsValid() const;
  ProcessId Pid() const;

  // Another handle on the same child.
  Process Duplicate() const;

  // Drops this handle. The child runs on; a child that nobody holds any more
  // is reaped in the background once it ends.
  void Close();

  // Ends the child with SIGKILL and remembers `exit_code` as the code to
  // report for it. With `wait`, waits up to 60 s for the end. Returns false
  // when the child had already been reaped or the signal could not be sent.
  bool Terminate(int exit_code, bool wait) const;

  // Waits for the child to end (without limit / at most `timeout`; a zero
  // timeout only looks). True with the exit code once it has ended.
  bool WaitForExit(int* exit_code) const;
  bool WaitForExitWithTimeout(TimeDelta timeout, int* exit_code) const;

  // A descriptor that becomes readable when the child ends (-1 when invalid).
  // Owned by the Process; dup it to keep it beyond this handle.
  int pidfd() const;

 private:
  explicit Process(std::shared_ptr<internal::ProcessRecord> record);

  std::shared_ptr<internal::ProcessRecord> record_;
};

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_H_
