#ifndef FETRA_SRC_DIAGNOSTIC_LINES_H_
#define FETRA_SRC_DIAGNOSTIC_LINES_H_

#include <ostream>
#include <string>

namespace fetra {

// The worker's diagnostic lines, each written whole so that lines of
// different threads do not mix.
//
// A line about one file or about progress on the standard output may be held
// in memory and written together with the lines after it: a request of
// thousands of small files would otherwise cost a write per file. Held lines
// are written, in order, before any line that is written at once, when they
// are kHoldTime old as another line comes, when kHoldBytes of them wait, and
// when the process exits.
enum class LineTiming { kMayWait, kAtOnce };

// Writes `line` and a line end to `stream` (held only on the standard output).
void WriteDiagnosticLine(std::ostream& stream,
                         const std::string& line,
                         LineTiming timing);

// Writes the held lines now.
void WriteHeldLines();

}  // namespace fetra

#endif  // FETRA_SRC_DIAGNOSTIC_LINES_H_
