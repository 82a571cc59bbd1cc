#ifndef LAUNCHER_UI_DIALOG_PAGES_H_
#define LAUNCHER_UI_DIALOG_PAGES_H_

#include <string>

// The web pages of the launcher's dialogs, on the maker's web site (the
// [launcher] makerHost setting), always over https.
std::string FamousPersonPageUrl();  // "/h5/qv3/mb/hof/qv3/index"
std::string NoticePageUrl();        // "/h5/qv3/common/notice/?project=qv3&..."
std::string CodePageAdvicePageUrl();  // "/h5/qv3/common/client_code_tip/"

#endif  // LAUNCHER_UI_DIALOG_PAGES_H_
