/*
 * Holds the logging state and runs the life cycle of a LogMessage. Global atomics hold the minimum
 * level, the destinations, the handler and the prefix items, while a mutex that is never freed
 * guards the log file and keeps each line's writes together. A LogMessage builds its prefix in
 * Init and collects the caller's text through stream(). Its destructor offers the line to the
 * handler, writes it to stderr and/or the file, and aborts for FATAL. SetVerboseSettings parses
 * "v" and "vmodule" into a pattern list, which GetVlogLevel matches against the calling file.
 */
#include "base/logging.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <memory>
#include <mutex>
#include <vector>

#include "base/command_line.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task_annotator.h"
#include "base/threading/platform_thread.h"

namespace logging {

namespace {

// Indexed by severity 0 through 3; GetLogSeverityName guards the range.
const char* const kLogSeverityNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};

// 0 is LOG_INFO. Negative values let VLOG lines through: -2 enables VLOG(1) and VLOG(2).
std::atomic<int> g_min_log_level{0};
std::atomic<uint32_t> g_logging_destination{LOG_DEFAULT};
std::atomic<LogMessageHandlerFunction> g_log_message_handler{nullptr};

std::atomic<bool> g_log_process_id{true};
std::atomic<bool> g_log_thread_id{true};
std::atomic<bool> g_log_timestamp{true};
std::atomic<bool> g_log_tickcount{false};

// Guards the log file and keeps lines whole.
std::mutex& LogLock() {
  // Allocated and never freed, so the lock stays usable for lines logged while static objects are
  // being destroyed.
  static std::mutex* lock = new std::mutex();
  return *lock;
}
FILE* g_log_file = nullptr;  // Guarded by LogLock().

struct VmodulePattern {
  std::string pattern;
  int vlog_level = 0;
  bool match_path = false;  // Against the whole path, not the module.
};

std::mutex& VlogLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
// Null when no vmodule patterns are set; SetVerboseSettings replaces the whole list.
std::vector<VmodulePattern>* g_vmodule_patterns = nullptr;  // VlogLock().
// Lets GetVlogLevel skip VlogLock when no patterns exist.
std::atomic<bool> g_have_vmodule{false};

// "path/to/foo_bar-inl.cc" -> "foo_bar".
std::string_view GetModule(std::string_view file) {
  size_t last_slash = file.find_last_of("\\/");
  if (last_slash != std::string_view::npos)
    file.remove_prefix(last_slash + 1);
  // With no dot, rfind gives npos and substr keeps the whole name, e.g. "Makefile".
  size_t extension_start = file.rfind('.');
  file = file.substr(0, extension_start);
  static const char kInlSuffix[] = "-inl";
  if (file.size() >= 4 && file.substr(file.size() - 4) == kInlSuffix)
    file.remove_suffix(4);
  return file;
}

}  // namespace

bool InitLogging(const LoggingSettings& settings) {
  std::lock_guard<std::mutex> hold(LogLock());
  g_logging_destination = settings.logging_dest;
  // Each call closes the previous file before anything else, so re-initializing never leaves an
  // earlier file open.
  if (g_log_file) {
    fclose(g_log_file);
    g_log_file = nullptr;
  }
  // Without LOG_TO_FILE there is nothing to open, so this counts as success.
  if ((settings.logging_dest & LOG_TO_FILE) == 0)
    return true;
  std::string path = settings.log_file;
  if (path.empty()) {
    char exe[4096];
    // readlink adds no terminator, so the returned length builds the string. On failure the
    // directory stays ".".
    ssize_t len = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir = ".";
    if (len > 0) {
      std::string exe_path(exe, static_cast<size_t>(len));
      size_t slash = exe_path.rfind('/');
      // An executable directly under the root keeps "/" as its directory instead of an empty
      // string.
      if (slash != std::string::npos)
        dir = exe_path.substr(0, slash == 0 ? 1 : slash);
    }
    path = dir + "/debug.log";
  }
  // DELETE_OLD_LOG_FILE truncates with "w"; otherwise "a" appends to the existing contents.
  g_log_file = fopen(path.c_str(),
                     settings.delete_old == DELETE_OLD_LOG_FILE ? "w" : "a");
  return g_log_file != nullptr;
}

void CloseLogFile() {
  std::lock_guard<std::mutex> hold(LogLock());
  if (g_log_file) {
    fclose(g_log_file);
    g_log_file = nullptr;
  }
}

void SetMinLogLevel(int level) {
  // Clamped only from above, so negative levels survive and the verbose settings can lower the
  // threshold.
  g_min_log_level = std::min(LOG_FATAL, level);
}

int GetMinLogLevel() {
  return g_min_log_level;
}

bool ShouldCreateLogMessage(int severity) {
  if (severity < g_min_log_level)
    return false;
  // ERROR and above are built even with LOG_NONE and no handler, because the destructor sends them
  // to stderr whatever the destination.
  return g_logging_destination != LOG_NONE || g_log_message_handler ||
         severity >= LOG_ERROR;
}

void SetLogItems(bool enable_process_id,
                 bool enable_thread_id,
                 bool enable_timestamp,
                 bool enable_tickcount) {
  g_log_process_id = enable_process_id;
  g_log_thread_id = enable_thread_id;
  g_log_timestamp = enable_timestamp;
  g_log_tickcount = enable_tickcount;
}

int GetVlogVerbosity() {
  // A minimum level of -2 gives 2 and level 0 gives 0. WARNING (1) or higher gives -1, which no
  // VLOG(n) with n >= 0 reaches.
  return std::max(-1, LOG_INFO - GetMinLogLevel());
}

void SetVerboseSettings(std::string_view v_switch, std::string_view vmodule) {
  int vlog_level = 0;
  // An empty or non-numeric "v" leaves the minimum level unchanged; a value of "3" sets it to -3.
  if (!v_switch.empty() && base::StringToInt(v_switch, &vlog_level))
    SetMinLogLevel(-vlog_level);

  auto patterns = std::make_unique<std::vector<VmodulePattern>>();
  for (std::string_view item : base::SplitStringPiece(
           vmodule, ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    VmodulePattern pattern;
    size_t equals = item.find('=');
    pattern.pattern = std::string(item.substr(0, equals));
    if (equals == std::string_view::npos ||
        !base::StringToInt(item.substr(equals + 1), &pattern.vlog_level)) {
      pattern.vlog_level = 0;
    }
    pattern.match_path =
        pattern.pattern.find_first_of("\\/") != std::string::npos;
    patterns->push_back(std::move(pattern));
  }
  // The list is built before locking, so the lock covers only the swap. An empty list stores null
  // and clears the flag.
  std::lock_guard<std::mutex> hold(VlogLock());
  delete g_vmodule_patterns;
  g_vmodule_patterns = patterns->empty() ? nullptr : patterns.release();
  g_have_vmodule = g_vmodule_patterns != nullptr;
}

void InitVerboseFromCommandLine(const base::CommandLine& command_line) {
  SetVerboseSettings(command_line.GetSwitchValueASCII("v"),
                     command_line.GetSwitchValueASCII("vmodule"));
}

int GetVlogLevel(std::string_view file) {
  // The flag check skips the lock when there is no vmodule. The null check under the lock covers a
  // list cleared in between.
  if (g_have_vmodule) {
    std::lock_guard<std::mutex> hold(VlogLock());
    if (g_vmodule_patterns) {
      std::string_view module = GetModule(file);
      // The first matching pattern wins, so the order of items in the switch matters.
      for (const VmodulePattern& pattern : *g_vmodule_patterns) {
        std::string_view target = pattern.match_path ? file : module;
        if (MatchVlogPattern(target, pattern.pattern))
          return pattern.vlog_level;
      }
    }
  }
  return GetVlogVerbosity();
}

bool MatchVlogPattern(std::string_view string, std::string_view pattern) {
  // Greedy glob matching with one backtrack point per '*'.
  size_t s = 0, next_s = 0;
  size_t p = 0, next_p = 0;
  const size_t slen = string.size(), plen = pattern.size();
  // Succeeds only when both cursors reach the end. For "abc" against "a*c": 'a' matches, then '*'
  // records p=1, s=2 and tries 'c' against 'b'. That fails, so matching resumes at p=1, s=2 and
  // records s=3, then 'c' matches 'c'.
  while (s < slen || p < plen) {
    if (p < plen) {
      switch (pattern[p]) {
        case '/':
        case '\\':
          // A slash of either kind matches a slash of either kind.
          if (s < slen && (string[s] == '/' || string[s] == '\\')) {
            ++p;
            ++s;
            continue;
          }
          break;
        case '?':
          if (s < slen) {
            ++p;
            ++s;
            continue;
          }
          break;
        case '*':
          // Records a retry point. On a later mismatch the match returns here with the string one
          // character further on, so '*' absorbs one more character per retry.
          next_p = p;
          next_s = s + 1;
          ++p;
          continue;
        default:
          if (s < slen && string[s] == pattern[p]) {
            ++p;
            ++s;
            continue;
          }
          break;
      }
    }
    // next_s stays 0 until a '*' is seen. Once next_s is past slen the star has nothing left to
    // absorb, and the match fails.
    if (0 < next_s && next_s <= slen) {
      p = next_p;
      s = next_s;
      continue;
    }
    return false;
  }
  return true;
}

void SetLogMessageHandler(LogMessageHandlerFunction handler) {
  g_log_message_handler = handler;
}

LogMessageHandlerFunction GetLogMessageHandler() {
  return g_log_message_handler;
}

const char* GetLogSeverityName(int severity) {
  // Negative verbose severities get "UNKNOWN" here; Init prints them as VERBOSEn instead.
  if (severity >= 0 && severity < LOG_NUM_SEVERITIES)
    return kLogSeverityNames[severity];
  return "UNKNOWN";
}

SystemErrorCode GetLastSystemErrorCode() {
  return errno;
}

std::string SystemErrorCodeToString(SystemErrorCode error_code) {
  char buffer[256];
  // The char*-returning strerror_r may return a static string instead of filling buffer, so the
  // result is read through text.
  const char* text = strerror_r(error_code, buffer, sizeof(buffer));
  return std::string(text) + " (" + std::to_string(error_code) + ")";
}

// errno is saved before Init's system calls can change it and restored at the end of the
// destructor, so logging leaves the caller's errno unchanged.
LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), file_(file), line_(line), saved_errno_(errno) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, const char* condition)
    : severity_(LOG_FATAL), file_(file), line_(line), saved_errno_(errno) {
  Init(file, line);
  stream_ << "Check failed: " << condition << ". ";
}

// Takes ownership of the string built by a Check*Impl and frees it once it is copied into the
// stream.
LogMessage::LogMessage(const char* file, int line, std::string* result)
    : severity_(LOG_FATAL), file_(file), line_(line), saved_errno_(errno) {
  Init(file, line);
  stream_ << "Check failed: " << *result;
  delete result;
}

void LogMessage::Init(const char* file, int line) {
  std::string_view filename(file);
  size_t last_slash = filename.find_last_of("\\/");
  if (last_slash != std::string_view::npos)
    filename.remove_prefix(last_slash + 1);

  stream_ << '[';
  if (g_log_process_id)
    stream_ << getpid() << ':';
  if (g_log_thread_id)
    stream_ << base::PlatformThread::CurrentId() << ':';
  if (g_log_timestamp) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t t = tv.tv_sec;
    struct tm local_time;
    localtime_r(&t, &local_time);
    // tm_mon counts from 0, so 1 is added. Microseconds divided by 1000 give milliseconds, so
    // 42500 shows as 042. The fill goes back to a space so the message itself is not zero-padded.
    stream_ << std::setfill('0') << std::setw(2) << 1 + local_time.tm_mon
            << std::setw(2) << local_time.tm_mday << '/' << std::setw(2)
            << local_time.tm_hour << std::setw(2) << local_time.tm_min
            << std::setw(2) << local_time.tm_sec << '.' << std::setw(3)
            << tv.tv_usec / 1000 << ':' << std::setfill(' ');
  }
  if (g_log_tickcount) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    stream_ << (static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000)
            << ':';
  }
  // VLOG(2) has severity -2 and prints as VERBOSE2.
  if (severity_ >= 0)
    stream_ << GetLogSeverityName(severity_);
  else
    stream_ << "VERBOSE" << -severity_;
  stream_ << ':' << filename << '(' << line << ")] ";
  // The offset where the caller's text starts, passed to the handler so it can skip the prefix.
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  if (severity_ == LOG_FATAL) {
    // A failure inside a posted task names where that task came from.
    if (const base::Location* from =
            base::TaskAnnotator::CurrentTaskPostedFrom())
      stream_ << "\nTask posted from: " << from->ToString();
  }
  std::string str_newline(stream_.str());
  // A newline is added only when the message lacks one, so no line ends twice.
  if (str_newline.empty() || str_newline.back() != '\n')
    str_newline.push_back('\n');

  // The handler is read once, so the function that is checked is also the one called, even if it
  // is replaced meanwhile.
  LogMessageHandlerFunction handler = g_log_message_handler;
  bool handled =
      handler && handler(severity_, file_, line_, message_start_, str_newline);
  if (!handled) {
    std::lock_guard<std::mutex> hold(LogLock());
    uint32_t destination = g_logging_destination;
    // ERROR and above reach stderr even when the destination excludes it.
    if ((destination & (LOG_TO_STDERR | LOG_TO_SYSTEM_DEBUG_LOG)) != 0 ||
        severity_ >= LOG_ERROR) {
      fwrite(str_newline.data(), str_newline.size(), 1, stderr);
      fflush(stderr);
    }
    if ((destination & LOG_TO_FILE) != 0 && g_log_file) {
      fwrite(str_newline.data(), str_newline.size(), 1, g_log_file);
      // Flushed per line, so what was logged is on disk before any FATAL abort.
      fflush(g_log_file);
    }
  }

  if (severity_ == LOG_FATAL) {
    // A fatal line always ends the process, even when a handler took it.
    if (handled) {
      // A FATAL line the handler took has not been written anywhere yet, so it goes to stderr
      // before the abort.
      fwrite(str_newline.data(), str_newline.size(), 1, stderr);
      fflush(stderr);
    }
    abort();
  }
  errno = saved_errno_;
}

ErrnoLogMessage::ErrnoLogMessage(const char* file,
                                 int line,
                                 LogSeverity severity,
                                 SystemErrorCode err)
    : err_(err), log_message_(file, line, severity) {}

// Runs before the member log_message_ is destroyed, so the error text joins the line before that
// line is written.
ErrnoLogMessage::~ErrnoLogMessage() {
  stream() << ": " << SystemErrorCodeToString(err_);
}

}  // namespace logging

namespace std {

// Converts UTF-16 text to UTF-8 so wide strings can be streamed into log lines.
std::ostream& operator<<(std::ostream& out, const std::u16string& str) {
  return out << base::UTF16ToUTF8(str);
}

std::ostream& operator<<(std::ostream& out, std::u16string_view str) {
  return out << base::UTF16ToUTF8(str);
}

}  // namespace std
