/*
 * Builds a Pango font description whose family list starts with the given face (left out when
 * empty), then fixed fallbacks, at an absolute pixel size.
 */
#include "soui/ui_font.h"

namespace SOUI {

PangoFontDescription* NewUiFont(const std::string& face, int size_px) {
  PangoFontDescription* font = pango_font_description_new();
  std::string family = face.empty() ? std::string() : face + ",";
  family += "Noto Sans CJK SC,sans-serif";
  pango_font_description_set_family(font, family.c_str());
  pango_font_description_set_absolute_size(font, size_px * PANGO_SCALE);
  return font;
}

}  // namespace SOUI
