// The system's own message box, for programs that show one before (or
// without) their window toolkit.

#ifndef PLATFORM_SYSTEM_MESSAGE_BOX_H_
#define PLATFORM_SYSTEM_MESSAGE_BOX_H_

#include <string>

namespace platform {

// Shows a modal box without owner with `text`, the title `caption` and an
// OK button labelled 确定, and returns when it is answered. A request to end
// (SIGTERM, SIGINT) while it is up answers it as its OK button does.
// Initialises GTK when needed; without a display the box is written to standard
// error instead.
void ShowSystemMessageBox(const std::string& text, const std::string& caption);

}  // namespace platform

#endif  // PLATFORM_SYSTEM_MESSAGE_BOX_H_
