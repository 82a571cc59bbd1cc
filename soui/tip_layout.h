// The look of a control's tool tip: its text in the default font, dark on
// white in a grey frame, inset by the padding. Host windows show it at
// their own layout scale (a window at scale 100 on a display of GDK scale
// 2 gets a tip of the same device size as on a display of scale 1).

#ifndef SOUI_TIP_LAYOUT_H_
#define SOUI_TIP_LAYOUT_H_

#include <string>

namespace pugi {
class xml_document;
}

namespace SOUI {

// Space between the tip's frame and its text, in layout units.
inline constexpr int kTipPaddingX = 6;
inline constexpr int kTipPaddingY = 3;
// The name of the tip's text control.
inline constexpr char kTipTextName[] = "tip";

// Fills `doc` with the layout of a tip showing `text` (UTF-8), which is
// also the tip window's title. The window is sized to the text by whoever
// shows it.
void BuildTipLayout(pugi::xml_document* doc, const std::string& text);

}  // namespace SOUI

#endif  // SOUI_TIP_LAYOUT_H_
