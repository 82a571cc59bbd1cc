// The system's folder picker.

#ifndef PLATFORM_FOLDER_PICKER_H_
#define PLATFORM_FOLDER_PICKER_H_

#include <string>

namespace platform {

// Shows the folder chooser titled `title` without an owner window, as a
// modal dialog with a nested loop on the UI thread, and answers the chosen
// folder's path (UTF-8; only folders of the file system can be chosen).
// Empty when the user cancelled or the dialog could not be shown. GTK must
// be initialised.
std::string PickFolder(const std::string& title);

}  // namespace platform

#endif  // PLATFORM_FOLDER_PICKER_H_
