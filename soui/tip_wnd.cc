/*
 * Creates a tip window by building the tip layout inline and loading it into a new host window at
 * the given scale. It then marks the GTK window as a tooltip that takes no focus. Finally it
 * resizes the window to the text control's desired size plus padding on both sides.
 */
#include "soui/tip_wnd.h"

#include <gtk/gtk.h>

#include <pugixml.hpp>

#include "base/strings/utf_string_conversions.h"
#include "soui/window.h"

namespace SOUI {

namespace {

// Space between the tip's frame and its text, in layout units.
constexpr int kPaddingX = 6;
constexpr int kPaddingY = 3;

}  // namespace

STipWnd::STipWnd() : SHostWnd("") {}

STipWnd::~STipWnd() = default;

bool STipWnd::Create(SHostWnd* owner, const std::u16string& text, int scale) {
  text_ = text;
  const std::string text8 = base::UTF16ToUTF8(text);
  pugi::xml_document doc;
  pugi::xml_node soui = doc.append_child("SOUI");
  soui.append_attribute("title") = text8.c_str();
  // The 1×1 size is replaced by the SetWindowPos call once the text has been measured.
  soui.append_attribute("width") = 1;
  soui.append_attribute("height") = 1;
  pugi::xml_node root = soui.append_child("root");
  root.append_attribute("colorBkgnd") = "#FFFFFF";
  root.append_attribute("colorBorder") = "#767676";
  pugi::xml_node label = root.append_child("text");
  label.append_attribute("name") = "tip";
  label.append_attribute("pos") =
      (std::to_string(kPaddingX) + "," + std::to_string(kPaddingY)).c_str();
  label.append_attribute("size") = "-1,-1";
  label.append_attribute("colorText") = "#333333";
  label.append_attribute("text") = text8.c_str();
  // The scale is set before the window is made from the layout.
  SetScale(scale);
  if (!CreateFromLayout(soui, owner, 0, 0, 0, 0))
    return false;
  gtk_window_set_type_hint(GTK_WINDOW(GetWidget()),
                           GDK_WINDOW_TYPE_HINT_TOOLTIP);
  gtk_window_set_accept_focus(GTK_WINDOW(GetWidget()), FALSE);
  // The window fits the text.
  const CSize size = FindChildByName("tip")->GetDesiredSize();
  // Integer scaling: scale 200 gives 12 and 6, while scale 150 gives 9 and 4 (3 × 150 / 100 = 4.5,
  // truncated).
  const int pad_x = kPaddingX * scale / 100;
  const int pad_y = kPaddingY * scale / 100;
  SetWindowPos(0, 0, size.cx + 2 * pad_x, size.cy + 2 * pad_y,
               SWP_NOMOVE | SWP_NOZORDER);
  RequestRelayout();
  return true;
}

}  // namespace SOUI
