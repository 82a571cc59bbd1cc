#ifndef COMPONENTS_CRASH_REPORTER_MY_CRASH_HANDLER_H_
#define COMPONENTS_CRASH_REPORTER_MY_CRASH_HANDLER_H_

// The crash reporter library "Bugsnare_PC3.dll". Its one entry point is
// MyCrashHandler::getInstance; the handler's operations are virtual, so a
// program that loads the library at run time calls them through the object
// and needs nothing else from it.

// Called on the crashing thread, from the signal handler, before the report
// is written. Must be async-signal-safe.
typedef void (*CrashCallback)();
// Called after a report has been stored, with its file name and a code
// (0: stored; -1: the report could not be written). Runs in the signal
// handler too.
typedef void (*PostUploadCallback)(const char* file_name, int code);

class MyCrashHandler {
 public:
  // The process's handler. The first call remembers the current directory:
  // reports go to its "crashes" folder.
  static MyCrashHandler* getInstance();

  virtual void setCrashCallback(CrashCallback callback) = 0;
  virtual void setPostUploadCallback(PostUploadCallback callback) = 0;
  // A report parameter (narrow texts; a key set again is replaced).
  virtual void setParam(const char* key, const char* value) = 0;
  // Installs the handlers for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL.
  virtual bool start() = 0;
  // A custom parameter, reported in a section of its own.
  virtual void setCustomParam(const char* key, const char* value) = 0;

 protected:
  virtual ~MyCrashHandler() = default;
};

// The mangled name of MyCrashHandler::getInstance, for run-time lookup.
#define MY_CRASH_HANDLER_GET_INSTANCE_SYMBOL \
  "_ZN14MyCrashHandler11getInstanceEv"

#endif  // COMPONENTS_CRASH_REPORTER_MY_CRASH_HANDLER_H_
