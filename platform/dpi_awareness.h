#ifndef PLATFORM_DPI_AWARENESS_H_
#define PLATFORM_DPI_AWARENESS_H_

namespace platform {

// Asks the system to apply the process DPI-awareness mode `context` (-4 is
// per-monitor awareness, version 2). Returns whether the system took it.
// This system has no process-wide DPI mode (the toolkit scales each window
// by its monitor's scale), so the call changes nothing and returns false:
// the process keeps the mode it has.
bool SetDpiAwarenessContext(int context);

}  // namespace platform

#endif  // PLATFORM_DPI_AWARENESS_H_
