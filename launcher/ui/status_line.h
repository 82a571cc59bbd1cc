// The status line under the progress bar (prog_text): a text wider than the
// line keeps its start, where the tasks put what happened ("下载失败 …"), and
// ends in an ellipsis; the whole text then goes to the log.

#ifndef LAUNCHER_UI_STATUS_LINE_H_
#define LAUNCHER_UI_STATUS_LINE_H_

#include <string>

namespace SOUI {
class SWindow;
}

// Shows `text` in `line`, shortened as above when it is wider than the
// line's laid-out width (a line not laid out yet shows it whole).
void SetStatusLineText(SOUI::SWindow* line, const std::u16string& text);

#endif  // LAUNCHER_UI_STATUS_LINE_H_
