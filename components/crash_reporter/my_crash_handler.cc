/*
 * Implements the process-wide crash handler. Callers fill two fixed parameter tables under a
 * mutex, and start installs handlers for five fatal signals that run on an alternate stack. On the
 * first crash, OnCrashSignal reaches the singleton through g_handler and calls the crash callback.
 * It then writes a text report to "crashes" under the directory that was current at construction,
 * calls the post-upload callback and re-raises the signal with its default action. The report path
 * uses fixed buffers and direct writes. g_handling ensures at most one report per process.
 */
#include "components/crash_reporter/my_crash_handler.h"
#include "base/posix/eintr_wrapper.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

// A 33rd distinct key is dropped silently; keys already present can still be replaced.
constexpr size_t kMaxEntries = 32;
// Key and value sizes include the terminator, so keys keep at most 63 characters and values at
// most 255.
constexpr size_t kMaxKey = 64;
constexpr size_t kMaxValue = 256;
// A separate stack lets the handler run even when a stack overflow caused the fault.
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Parameter keys whose values are credentials: they stay in memory for the
// crash service and are never written into a report.
constexpr const char* kSecretKeys[] = {"appkey"};

struct Entry {
  char key[kMaxKey];
  char value[kMaxValue];
};

// A fixed table, so the signal handler reads it without allocating.
struct EntryTable {
  Entry entries[kMaxEntries];
  // Set stores the new count only after the entry is filled, so a handler that loads count sees
  // only complete entries.
  std::atomic<size_t> count{0};

  // Callers hold lock_. A null or empty key is ignored and a null value is stored as "". An
  // existing key has its value replaced in place; otherwise the pair is appended unless the table
  // is full.
  void Set(const char* key, const char* value) {
    if (!key || !*key)
      return;
    if (!value)
      value = "";
    size_t n = count.load();
    for (size_t i = 0; i < n; ++i) {
      if (strcmp(entries[i].key, key) == 0) {
        Copy(entries[i].value, value, kMaxValue);
        return;
      }
    }
    if (n == kMaxEntries)
      return;
    Copy(entries[n].key, key, kMaxKey);
    Copy(entries[n].value, value, kMaxValue);
    count.store(n + 1);
  }

  // Truncates to size - 1 and always terminates; a 100-character key with size 64 keeps its first
  // 63 characters.
  static void Copy(char* out, const char* in, size_t size) {
    size_t length = strnlen(in, size - 1);
    memcpy(out, in, length);
    out[length] = '\0';
  }
};

// Small async-signal-safe writer.
class ReportWriter {
 public:
  explicit ReportWriter(int fd) : fd_(fd) {}
  void Text(const char* text) { Bytes(text, strlen(text)); }
  // Retries on EINTR and stops silently on an error or a zero-byte write.
  void Bytes(const char* data, size_t size) {
    while (size > 0) {
      ssize_t written = HANDLE_EINTR(write(fd_, data, size));
      if (written <= 0)
        return;
      data += written;
      size -= static_cast<size_t>(written);
    }
  }
  // Fills digits from the end; the do-while prints "0" for zero, and 407 becomes "407".
  void Number(unsigned long long value) {
    char digits[24];
    size_t i = sizeof(digits);
    do {
      digits[--i] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value && i > 0);
    Bytes(digits + i, sizeof(digits) - i);
  }
  // Fixed width with the most significant nibble first: 255 prints as 0x00000000000000ff on a
  // 64-bit build.
  void Hex(uintptr_t value) {
    char digits[2 + sizeof(uintptr_t) * 2];
    digits[0] = '0';
    digits[1] = 'x';
    for (size_t i = 0; i < sizeof(uintptr_t) * 2; ++i) {
      unsigned nibble = (value >> ((sizeof(uintptr_t) * 2 - 1 - i) * 4)) & 0xF;
      digits[2 + i] =
          static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
    }
    Bytes(digits, sizeof(digits));
  }

 private:
  int fd_;
};

// Appends `text` to the buffer at `*pos`; false when it does not fit.
bool Append(char* buffer, size_t size, size_t* pos, const char* text) {
  size_t length = strlen(text);
  if (*pos + length + 1 > size)
    return false;
  memcpy(buffer + *pos, text, length + 1);
  *pos += length;
  return true;
}

bool AppendNumber(char* buffer,
                  size_t size,
                  size_t* pos,
                  unsigned long long value) {
  char digits[24];
  size_t i = sizeof(digits) - 1;
  digits[i] = '\0';
  do {
    digits[--i] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value && i > 0);
  return Append(buffer, size, pos, digits + i);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
  }
  return "signal";
}

// Exact, case-sensitive match on the whole key.
bool IsSecret(const char* key) {
  for (const char* secret : kSecretKeys) {
    if (strcmp(key, secret) == 0)
      return true;
  }
  return false;
}

class CrashHandlerImpl : public MyCrashHandler {
 public:
  // Captured once, since getInstance constructs a single object; a later chdir does not move the
  // reports.
  CrashHandlerImpl() {
    if (!getcwd(base_dir_, sizeof(base_dir_)))
      strcpy(base_dir_, ".");
  }

  void setCrashCallback(CrashCallback callback) override {
    // Atomic, so the signal handler can load it without taking lock_.
    crash_callback_.store(callback);
  }
  void setPostUploadCallback(PostUploadCallback callback) override {
    post_upload_callback_.store(callback);
  }
  void setParam(const char* key, const char* value) override {
    std::lock_guard<std::mutex> guard(lock_);
    params_.Set(key, value);
  }
  bool start() override;
  void setCustomParam(const char* key, const char* value) override {
    std::lock_guard<std::mutex> guard(lock_);
    custom_params_.Set(key, value);
  }

  // Public so the file-scope signal function can call it.
  void HandleSignal(int sig, siginfo_t* info);

 private:
  void WriteReport(int sig, siginfo_t* info);

  std::mutex lock_;
  char base_dir_[PATH_MAX];
  EntryTable params_;
  EntryTable custom_params_;
  std::atomic<CrashCallback> crash_callback_{nullptr};
  std::atomic<PostUploadCallback> post_upload_callback_{nullptr};
  // Guarded by lock_; a repeated start returns true without reinstalling.
  bool started_ = false;
};

// Set once by getInstance and read by the signal function.
CrashHandlerImpl* g_handler = nullptr;
std::atomic<bool> g_handling{false};

void OnCrashSignal(int sig, siginfo_t* info, void* context) {
  // A second crash (on another thread, or inside the report) does not
  // report again; the handler was reset, so it ends the process.
  if (!g_handling.exchange(true) && g_handler)
    g_handler->HandleSignal(sig, info);
  // SA_RESETHAND already restored the default. Because the signal stays blocked in its own
  // handler, the raised copy is delivered on return and ends the process with the original signal.
  signal(sig, SIG_DFL);
  raise(sig);
}

bool CrashHandlerImpl::start() {
  std::lock_guard<std::mutex> guard(lock_);
  if (started_)
    return true;
  // Loads the unwinder now, not in the signal handler.
  void* frames[4];
  backtrace(frames, 4);

  // Static, so it is allocated on the first start and kept for the life of the process.
  static char* alt_stack = new char[kAltStackSize];
  stack_t stack = {};
  stack.ss_sp = alt_stack;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, nullptr) != 0)
    return false;

  struct sigaction action = {};
  action.sa_sigaction = OnCrashSignal;
  // SA_ONSTACK selects the alternate stack; SA_RESETHAND makes a fault inside the report fall to
  // the default action.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // If one sigaction fails, the earlier ones stay installed while started_ stays false.
  for (int sig : kSignals) {
    if (sigaction(sig, &action, nullptr) != 0)
      return false;
  }
  started_ = true;
  return true;
}

void CrashHandlerImpl::HandleSignal(int sig, siginfo_t* info) {
  // The callback runs before any report file is opened.
  if (CrashCallback callback = crash_callback_.load())
    callback();
  WriteReport(sig, info);
}

void CrashHandlerImpl::WriteReport(int sig, siginfo_t* info) {
  // The path takes the form base_dir_/crashes/crash-<time>-<pid>.txt; with base /w, time 1000 and
  // pid 42 it becomes /w/crashes/crash-1000-42.txt.
  char dir[PATH_MAX];
  size_t pos = 0;
  dir[0] = '\0';
  bool fits = Append(dir, sizeof(dir), &pos, base_dir_) &&
              Append(dir, sizeof(dir), &pos, "/crashes");
  char path[PATH_MAX];
  size_t path_pos = 0;
  path[0] = '\0';
  time_t now = time(nullptr);
  fits = fits && Append(path, sizeof(path), &path_pos, dir) &&
         Append(path, sizeof(path), &path_pos, "/crash-") &&
         AppendNumber(path, sizeof(path), &path_pos,
                      static_cast<unsigned long long>(now)) &&
         Append(path, sizeof(path), &path_pos, "-") &&
         AppendNumber(path, sizeof(path), &path_pos,
                      static_cast<unsigned long long>(getpid())) &&
         Append(path, sizeof(path), &path_pos, ".txt");
  int fd = -1;
  if (fits) {
    // The mkdir result is ignored because the folder may already exist; a real failure shows up as
    // the open failing.
    mkdir(dir, 0700);
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  PostUploadCallback post_upload = post_upload_callback_.load();
  // On failure, path holds whatever prefix was built, and the code is -1.
  if (fd < 0) {
    if (post_upload)
      post_upload(path, -1);
    return;
  }
  ReportWriter out(fd);
  out.Text("crash report\nsignal: ");
  out.Number(static_cast<unsigned>(sig));
  out.Text(" ");
  out.Text(SignalName(sig));
  out.Text("\naddress: ");
  out.Hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
  out.Text("\npid: ");
  out.Number(static_cast<unsigned long long>(getpid()));
  out.Text("\ntime: ");
  out.Number(static_cast<unsigned long long>(now));
  out.Text("\n\n[parameters]\n");
  // count is loaded once, so entries added during the write are left out.
  size_t count = params_.count.load();
  for (size_t i = 0; i < count; ++i) {
    out.Text(params_.entries[i].key);
    out.Text("=");
    // Only the parameter table is checked for secret keys; a secret's value is written as "(set)".
    out.Text(IsSecret(params_.entries[i].key) ? "(set)"
                                              : params_.entries[i].value);
    out.Text("\n");
  }
  out.Text("\n[custom parameters]\n");
  count = custom_params_.count.load();
  for (size_t i = 0; i < count; ++i) {
    out.Text(custom_params_.entries[i].key);
    out.Text("=");
    out.Text(custom_params_.entries[i].value);
    out.Text("\n");
  }
  out.Text("\n[backtrace]\n");
  void* frames[64];
  int depth = backtrace(frames, 64);
  // Writes symbol lines straight to fd.
  backtrace_symbols_fd(frames, depth, fd);
  close(fd);
  // Runs only after the file is closed, so the callback sees the complete report.
  if (post_upload)
    post_upload(path, 0);
}

}  // namespace

__attribute__((visibility("default"))) MyCrashHandler*
MyCrashHandler::getInstance() {
  // The static local runs its initializer once; the object is never deleted, so g_handler stays
  // valid.
  static CrashHandlerImpl* handler = [] {
    g_handler = new CrashHandlerImpl;
    return g_handler;
  }();
  return handler;
}
