#ifndef LAUNCHER_CRASH_REPORTER_SETUP_H_
#define LAUNCHER_CRASH_REPORTER_SETUP_H_

#include <string>

// Loads "Bugsnare_PC3.dll" from `dir` (the launcher folder, UTF-8) with
// `dir` as the current directory, sets the report parameters and callbacks
// and starts the crash handler. False when the library is missing, cannot
// be loaded, lacks its entry point or gives no handler; the launcher then
// runs without a crash reporter.
bool InitCrashReporter(const std::string& dir);

#endif  // LAUNCHER_CRASH_REPORTER_SETUP_H_
