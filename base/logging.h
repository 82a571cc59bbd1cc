#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <stddef.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {
class CommandLine;
}

// Leveled logging and CHECK. A line reads
// "[pid:tid:MMDD/HHMMSS.mmm:LEVEL:file.cc(line)] message\n" and goes to
// stderr (and/or a file, see LoggingSettings). FATAL aborts the process.

namespace logging {

typedef int LogSeverity;
const LogSeverity LOG_VERBOSE = -1;
const LogSeverity LOG_INFO = 0;
const LogSeverity LOG_WARNING = 1;
const LogSeverity LOG_ERROR = 2;
const LogSeverity LOG_FATAL = 3;
const LogSeverity LOG_NUM_SEVERITIES = 4;
// DCHECKs are on in debug builds and wherever DCHECK_ALWAYS_ON is defined
// (the build's SUITE_DCHECK_ALWAYS_ON option).
#if defined(NDEBUG) && !defined(DCHECK_ALWAYS_ON)
const LogSeverity LOG_DFATAL = LOG_ERROR;
#define DCHECK_IS_ON() 0
#else
const LogSeverity LOG_DFATAL = LOG_FATAL;
#define DCHECK_IS_ON() 1
#endif

enum LoggingDestination : uint32_t {
  LOG_NONE = 0,
  LOG_TO_FILE = 1 << 0,
  LOG_TO_SYSTEM_DEBUG_LOG = 1 << 1,  // stderr on this platform.
  LOG_TO_STDERR = 1 << 2,
  LOG_TO_ALL = LOG_TO_FILE | LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR,
  LOG_DEFAULT = LOG_TO_SYSTEM_DEBUG_LOG,
};

enum LogLockingState { LOCK_LOG_FILE, DONT_LOCK_LOG_FILE };
enum OldFileDeletionState { DELETE_OLD_LOG_FILE, APPEND_TO_OLD_LOG_FILE };

struct LoggingSettings {
  uint32_t logging_dest = LOG_DEFAULT;
  // UTF-8 path of the log file for LOG_TO_FILE; empty: "debug.log" beside
  // the executable.
  std::string log_file;
  LogLockingState lock_log = LOCK_LOG_FILE;
  OldFileDeletionState delete_old = APPEND_TO_OLD_LOG_FILE;
};

// Sets where lines go. False when the log file cannot be opened.
bool InitLogging(const LoggingSettings& settings);
// Closes the log file (tests).
void CloseLogFile();

// Lines below |level| are dropped. VLOG(n) is level -n.
void SetMinLogLevel(int level);
int GetMinLogLevel();
bool ShouldCreateLogMessage(int severity);

// Which prefix items a line carries (all on except the tick count).
void SetLogItems(bool enable_process_id,
                 bool enable_thread_id,
                 bool enable_timestamp,
                 bool enable_tickcount);

// Reads the switches "v" (global verbose level) and "vmodule"
// ("pattern=N,..."; * and ? wildcards; matched against the source file's
// base name without extension, or against its path when the pattern
// contains a slash).
void InitVerboseFromCommandLine(const base::CommandLine& command_line);
// The same from the two switch values.
void SetVerboseSettings(std::string_view v_switch, std::string_view vmodule);
// The verbose level in effect for |file|.
int GetVlogLevel(std::string_view file);
int GetVlogVerbosity();
// True when |string| matches the vmodule |pattern|.
bool MatchVlogPattern(std::string_view string, std::string_view pattern);

// Sees every line (with the prefix and newline); returning true stops it
// from being written. A FATAL line still aborts afterwards.
typedef bool (*LogMessageHandlerFunction)(int severity,
                                          const char* file,
                                          int line,
                                          size_t message_start,
                                          const std::string& str);
void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();

const char* GetLogSeverityName(int severity);

typedef int SystemErrorCode;
SystemErrorCode GetLastSystemErrorCode();
// "strerror text (code)".
std::string SystemErrorCodeToString(SystemErrorCode error_code);

// One log line; written when destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // For CHECK: "Check failed: <condition>. ".
  LogMessage(const char* file, int line, const char* condition);
  // For CHECK_EQ and friends; takes over the failure text.
  LogMessage(const char* file, int line, std::string* result);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }
  LogSeverity severity() const { return severity_; }

 private:
  void Init(const char* file, int line);

  LogSeverity severity_;
  std::ostringstream stream_;
  size_t message_start_ = 0;
  const char* file_;
  int line_;
  int saved_errno_;
};

// PLOG: the message then ": " and the text of errno.
class ErrnoLogMessage {
 public:
  ErrnoLogMessage(const char* file,
                  int line,
                  LogSeverity severity,
                  SystemErrorCode err);
  ~ErrnoLogMessage();
  std::ostream& stream() { return log_message_.stream(); }

 private:
  SystemErrorCode err_;
  LogMessage log_message_;
};

// Turns a stream expression into void for the ?: in the macros.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

// Prints a value for CHECK_EQ and friends.
template <typename T>
void MakeCheckOpValueString(std::ostream* os, const T& v) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    (*os) << "nullptr";
  } else if constexpr (std::is_enum_v<T>) {
    (*os) << static_cast<std::underlying_type_t<T>>(v);
  } else if constexpr (requires(std::ostream & o, const T& t) { o << t; }) {
    (*os) << v;
  } else {
    (*os) << "<unprintable>";
  }
}

template <typename T1, typename T2>
std::string* MakeCheckOpString(const T1& v1, const T2& v2, const char* names) {
  std::ostringstream ss;
  ss << names << " (";
  MakeCheckOpValueString(&ss, v1);
  ss << " vs. ";
  MakeCheckOpValueString(&ss, v2);
  ss << ")";
  return new std::string(ss.str());
}

#define DEFINE_CHECK_OP_IMPL(name, op)                              \
  template <typename T1, typename T2>                               \
  inline std::string* Check##name##Impl(const T1& v1, const T2& v2, \
                                        const char* names) {        \
    if (v1 op v2) [[likely]]                                        \
      return nullptr;                                               \
    return MakeCheckOpString(v1, v2, names);                        \
  }
DEFINE_CHECK_OP_IMPL(EQ, ==)
DEFINE_CHECK_OP_IMPL(NE, !=)
DEFINE_CHECK_OP_IMPL(LE, <=)
DEFINE_CHECK_OP_IMPL(LT, <)
DEFINE_CHECK_OP_IMPL(GE, >=)
DEFINE_CHECK_OP_IMPL(GT, >)
#undef DEFINE_CHECK_OP_IMPL

}  // namespace logging

// Narrow (UTF-8) output of wide text in log lines.
namespace std {
std::ostream& operator<<(std::ostream& out, const std::u16string& str);
std::ostream& operator<<(std::ostream& out, std::u16string_view str);
}  // namespace std

#define COMPACT_GOOGLE_LOG_INFO \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOG_INFO)
#define COMPACT_GOOGLE_LOG_WARNING \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOG_WARNING)
#define COMPACT_GOOGLE_LOG_ERROR \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOG_ERROR)
#define COMPACT_GOOGLE_LOG_FATAL \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOG_FATAL)
#define COMPACT_GOOGLE_LOG_DFATAL \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOG_DFATAL)

#define LOG_IS_ON(severity) \
  (::logging::ShouldCreateLogMessage(::logging::LOG_##severity))
#define VLOG_IS_ON(verboselevel) \
  ((verboselevel) <= ::logging::GetVlogLevel(__FILE__))

// Callers append "<< ..." to the expansion, so it cannot be parenthesized.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::logging::LogMessageVoidify() & (stream)
// NOLINTEND(bugprone-macro-parentheses)

#define LOG_STREAM(severity) COMPACT_GOOGLE_LOG_##severity.stream()
#define LOG(severity) LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
#define LOG_IF(severity, condition) \
  LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))

#define VLOG_STREAM(verbose_level) \
  ::logging::LogMessage(__FILE__, __LINE__, -(verbose_level)).stream()
#define VLOG(verbose_level) \
  LAZY_STREAM(VLOG_STREAM(verbose_level), VLOG_IS_ON(verbose_level))
#define VLOG_IF(verbose_level, condition) \
  LAZY_STREAM(VLOG_STREAM(verbose_level), \
              VLOG_IS_ON(verbose_level) && (condition))

#define PLOG_STREAM(severity)                                               \
  ::logging::ErrnoLogMessage(__FILE__, __LINE__, ::logging::LOG_##severity, \
                             ::logging::GetLastSystemErrorCode())           \
      .stream()
#define PLOG(severity) LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity))
#define PLOG_IF(severity, condition) \
  LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity) && (condition))

#define LOG_ASSERT(condition) \
  LOG_IF(FATAL, !(condition)) << "Assert failed: " #condition ". "

// CHECK is always on: logs "Check failed: <condition>. " and aborts.
#define CHECK(condition)                                                      \
  LAZY_STREAM(::logging::LogMessage(__FILE__, __LINE__, #condition).stream(), \
              !(condition))

#define PCHECK(condition)                       \
  LAZY_STREAM(PLOG_STREAM(FATAL), !(condition)) \
      << "Check failed: " #condition ". "

#define CHECK_OP(name, op, val1, val2)                        \
  while (std::string* _result = ::logging::Check##name##Impl( \
             (val1), (val2), #val1 " " #op " " #val2))        \
  ::logging::LogMessage(__FILE__, __LINE__, _result).stream()

#define CHECK_EQ(val1, val2) CHECK_OP(EQ, ==, val1, val2)
#define CHECK_NE(val1, val2) CHECK_OP(NE, !=, val1, val2)
#define CHECK_LE(val1, val2) CHECK_OP(LE, <=, val1, val2)
#define CHECK_LT(val1, val2) CHECK_OP(LT, <, val1, val2)
#define CHECK_GE(val1, val2) CHECK_OP(GE, >=, val1, val2)
#define CHECK_GT(val1, val2) CHECK_OP(GT, >, val1, val2)

#if DCHECK_IS_ON()

#define DLOG(severity) LOG(severity)
#define DLOG_IF(severity, condition) LOG_IF(severity, condition)
#define DPLOG(severity) PLOG(severity)
#define DVLOG(verboselevel) VLOG(verboselevel)
#define DVLOG_IF(verboselevel, condition) VLOG_IF(verboselevel, condition)
#define DCHECK(condition) CHECK(condition)
#define DPCHECK(condition) PCHECK(condition)
#define DCHECK_EQ(val1, val2) CHECK_EQ(val1, val2)
#define DCHECK_NE(val1, val2) CHECK_NE(val1, val2)
#define DCHECK_LE(val1, val2) CHECK_LE(val1, val2)
#define DCHECK_LT(val1, val2) CHECK_LT(val1, val2)
#define DCHECK_GE(val1, val2) CHECK_GE(val1, val2)
#define DCHECK_GT(val1, val2) CHECK_GT(val1, val2)

#else  // DCHECK_IS_ON()

// Compiled (so the operands stay checked) but never evaluated.
#define DLOG(severity) LAZY_STREAM(LOG_STREAM(severity), false)
#define DLOG_IF(severity, condition) \
  LAZY_STREAM(LOG_STREAM(severity), false && (condition))
#define DPLOG(severity) LAZY_STREAM(PLOG_STREAM(severity), false)
#define DVLOG(verboselevel) LAZY_STREAM(VLOG_STREAM(verboselevel), false)
#define DVLOG_IF(verboselevel, condition) \
  LAZY_STREAM(VLOG_STREAM(verboselevel), false && (condition))
#define DCHECK(condition) LAZY_STREAM(LOG_STREAM(FATAL), false && !(condition))
#define DPCHECK(condition) DCHECK(condition)
#define DCHECK_OP_UNUSED(val1, val2) \
  LAZY_STREAM(LOG_STREAM(FATAL), false && ((void)(val1), (void)(val2), true))
#define DCHECK_EQ(val1, val2) DCHECK_OP_UNUSED(val1, val2)
#define DCHECK_NE(val1, val2) DCHECK_OP_UNUSED(val1, val2)
#define DCHECK_LE(val1, val2) DCHECK_OP_UNUSED(val1, val2)
#define DCHECK_LT(val1, val2) DCHECK_OP_UNUSED(val1, val2)
#define DCHECK_GE(val1, val2) DCHECK_OP_UNUSED(val1, val2)
#define DCHECK_GT(val1, val2) DCHECK_OP_UNUSED(val1, val2)

#endif  // DCHECK_IS_ON()

#define NOTREACHED() DCHECK(false)
#define NOTIMPLEMENTED() \
  LOG(ERROR) << "Not implemented reached in " << __PRETTY_FUNCTION__

#endif  // BASE_LOGGING_H_
