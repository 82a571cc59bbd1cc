/*
 * Builds in memory the XML a host window loads for a tip. It makes a 1×1 window titled with the
 * text, a root with background and border colours, and one text control named kTipTextName. That
 * control is placed at the padding offset with size "-1,-1".
 */
#include "soui/tip_layout.h"

#include <pugixml.hpp>

namespace SOUI {

void BuildTipLayout(pugi::xml_document* doc, const std::string& text) {
  pugi::xml_node soui = doc->append_child("SOUI");
  soui.append_attribute("title") = text.c_str();
  soui.append_attribute("width") = 1;
  soui.append_attribute("height") = 1;
  pugi::xml_node root = soui.append_child("root");
  root.append_attribute("colorBkgnd") = "#FFFFFF";
  root.append_attribute("colorBorder") = "#767676";
  pugi::xml_node label = root.append_child("text");
  label.append_attribute("name") = kTipTextName;
  label.append_attribute("pos") =
      (std::to_string(kTipPaddingX) + "," + std::to_string(kTipPaddingY))
          .c_str();
  label.append_attribute("size") = "-1,-1";
  label.append_attribute("colorText") = "#333333";
  label.append_attribute("text") = text.c_str();
}

}  // namespace SOUI
