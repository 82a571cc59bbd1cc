// The font of the toolkit's texts.

#ifndef SOUI_UI_FONT_H_
#define SOUI_UI_FONT_H_

#include <pango/pango.h>

#include <string>

namespace SOUI {

// The UI definition's face `face` (may be empty), then the fallbacks that
// hold Chinese text, at `size_px` pixels. The caller frees it with
// pango_font_description_free().
PangoFontDescription* NewUiFont(const std::string& face, int size_px);

}  // namespace SOUI

#endif  // SOUI_UI_FONT_H_
