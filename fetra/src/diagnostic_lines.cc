/*
 * Holds kMayWait lines meant for standard output in one process-wide buffer under a mutex. The
 * buffer is flushed when it reaches a size or age limit, before any line written at once to any
 * stream, and at exit through a handler registered with the first held line.
 */
#include "fetra/src/diagnostic_lines.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace fetra {

namespace {

using Clock = std::chrono::steady_clock;

// Age runs from the first held line and is checked only when another line arrives.
constexpr auto kHoldTime = std::chrono::milliseconds(100);
// 16 << 10 = 16384 bytes.
constexpr size_t kHoldBytes = 16 << 10;

struct HeldLines {
  std::mutex lock;
  // Guarded by `lock`.
  std::string text;
  Clock::time_point since;  // Of the first held line.
  bool written_at_exit = false;
};

HeldLines& Held() {
  // Never destroyed: the engine's threads may still report while the
  // process exits.
  static HeldLines* held = new HeldLines();
  return *held;
}

// Caller must hold held.lock; an empty buffer causes no write or flush.
void WriteHeldLocked(HeldLines& held) {
  if (held.text.empty())
    return;
  std::cout << held.text << std::flush;
  held.text.clear();
}

}  // namespace

void WriteDiagnosticLine(std::ostream& stream,
                         const std::string& line,
                         LineTiming timing) {
  HeldLines& held = Held();
  std::lock_guard<std::mutex> hold(held.lock);
  // Only standard output is held; a line for any other stream flushes held lines first, so order
  // across streams holds.
  if (timing == LineTiming::kMayWait && &stream == &std::cout) {
    if (!held.written_at_exit) {
      held.written_at_exit = true;
      // The flag under the lock makes registration happen once per process.
      std::atexit(&WriteHeldLines);
    }
    const Clock::time_point now = Clock::now();
    // Resetting `since` only on an empty buffer keeps the age measured from the oldest held line.
    if (held.text.empty())
      held.since = now;
    held.text += line;
    held.text += '\n';
    // A line arriving 100 ms or more after the first held one is flushed together with it.
    if (held.text.size() >= kHoldBytes || now - held.since >= kHoldTime)
      WriteHeldLocked(held);
    return;
  }
  WriteHeldLocked(held);
  // One insertion of line plus newline keeps each line whole.
  stream << line + "\n" << std::flush;
}

// Also runs as the atexit handler, so it takes the lock itself.
void WriteHeldLines() {
  HeldLines& held = Held();
  std::lock_guard<std::mutex> hold(held.lock);
  WriteHeldLocked(held);
}

}  // namespace fetra
