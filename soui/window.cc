/*
 * Implements the base control: a tree of windows built from XML layout nodes, where each control
 * owns its children and reaches its host through a pointer copied at insertion. InitFromXml
 * applies styles and attributes through a static attribute table, then creates children by element
 * name through the host's resources. Layout runs top-down: Move sets a rectangle, then
 * UpdateChildrenPosition places children absolutely or as a horizontal or vertical box, asking
 * each for its desired size. Painting walks the same tree, filling colours, drawing the state's
 * skin and laying out text with Pango. Mouse messages update hover and pushed state and fire
 * events to subscribers, then to the host.
 */
#include "soui/window.h"

#include <pango/pangocairo.h>
#include <stdio.h>

#include <algorithm>
#include <pugixml.hpp>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "soui/skin.h"
#include "soui/ui_font.h"

namespace SOUI {

namespace {

// "full" or -2 gives -2 (fill the parent), "wrap" or -1 gives -1 (fit the content); anything else
// goes through atoi, so "40" gives 40 and unparsable text gives 0.
int ParseSize(const std::string& v) {
  if (v == "full" || v == "-2")
    return -2;
  if (v == "wrap" || v == "-1")
    return -1;
  return atoi(v.c_str());
}

// Only "1" and "true" count as true; "yes" or "TRUE" give false.
bool ParseBool(const std::string& v) {
  return v == "1" || v == "true";
}

}  // namespace

// With a null sender, nameFrom and idFrom keep their defaults.
EventArgs::EventArgs(int event_id, SWindow* s) : id(event_id), sender(s) {
  if (s) {
    nameFrom = s->GetName();
    idFrom = s->GetID();
  }
}

SWindow::SWindow() = default;

// The host is told while the control and its members still exist.
SWindow::~SWindow() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (host_)
    host_->OnWindowGone(this);
}

// The attributes of every control: each with what sets it from its value
// and what a change after loading asks for (a repaint, or a layout and a
// repaint). A setter answers false when the value changes nothing, which
// then asks for nothing.
struct SWindow::Attributes {
  // kPaint asks only for a repaint after a change; kLayout asks for a relayout and then a repaint.
  enum class Effect { kPaint, kLayout };
  struct Entry {
    const char* name;
    Effect effect;
    // Gets the raw value and whether the layout is being loaded; returns false when the value
    // changes nothing, so nothing is requested.
    bool (*set)(SWindow* w, const std::string& value, bool loading);
  };

  // Without a host there are no resources, so parsing fails and the caller's has_ flag is cleared.
  static bool ParseColor(SWindow* w, const std::string& value, uint32_t* out) {
    const IUiResources* res = w->resources();
    return res && res->ParseColor(value, out);
  }

  // A linear search of a static table; the returned entry lives for the whole program, and an
  // unknown name gives null.
  static const Entry* Find(const std::string& name) {
    static constexpr Effect kPaint = Effect::kPaint;
    static constexpr Effect kLayout = Effect::kLayout;
    // Known, read by the classes that use them.
    constexpr auto kKept = [](SWindow*, const std::string&, bool) {
      return true;
    };
    static const Entry kTable[] = {
        {"name", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->name_ = v;
           return true;
         }},
        {"id", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->id_ = atoi(v.c_str());
           return true;
         }},
        {"pos", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           // has_pos_ is true only when both coordinates parse, as in "10,20".
           w->has_pos_ =
               sscanf(v.c_str(), "%d,%d", &w->pos_x_, &w->pos_y_) == 2;
           return true;
         }},
        {"size", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           // Without a comma, as in "40", neither dimension changes; "full,wrap" gives -2 and -1.
           const size_t comma = v.find(',');
           if (comma != std::string::npos) {
             w->width_ = ParseSize(v.substr(0, comma));
             w->height_ = ParseSize(v.substr(comma + 1));
           }
           return true;
         }},
        {"width", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           w->width_ = ParseSize(v);
           return true;
         }},
        {"height", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           w->height_ = ParseSize(v);
           return true;
         }},
        {"layout", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           // Any value other than "hbox" or "vbox" falls back to absolute placement.
           w->layout_ = v == "hbox"   ? Layout::kHBox
                        : v == "vbox" ? Layout::kVBox
                                      : Layout::kAbsolute;
           return true;
         }},
        {"interval", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           w->interval_ = atoi(v.c_str());
           return true;
         }},
        {"gravity", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           w->gravity_ = v;
           return true;
         }},
        {"extend", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           CRect& e = w->extend_;
           // Fields missing from the value keep their previous amounts; these are unscaled units
           // that widen the hit rect.
           sscanf(v.c_str(), "%d,%d,%d,%d", &e.left, &e.top, &e.right,
                  &e.bottom);
           return true;
         }},
        {"extend_top", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->extend_.top = atoi(v.c_str());
           return true;
         }},
        {"padding", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           CRect& p = w->padding_;
           sscanf(v.c_str(), "%d,%d,%d,%d", &p.left, &p.top, &p.right,
                  &p.bottom);
           return true;
         }},
        {"show", kPaint, &SetShow},
        {"visible", kPaint, &SetShow},
        {"display", kLayout,
         [](SWindow* w, const std::string& v, bool) {
           // When true, a hidden child still keeps its place in a box layout.
           w->display_ = ParseBool(v);
           return true;
         }},
        {"enable", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->disabled_ = !ParseBool(v);
           return true;
         }},
        {"msgTransparent", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->msg_transparent_ = ParseBool(v);
           return true;
         }},
        {"focusable", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->focusable_ = ParseBool(v);
           return true;
         }},
        {"skin", kPaint,
         [](SWindow* w, const std::string& v, bool loading) {
           // After loading, naming the same skin again returns false, so SetAttribute neither
           // relays out nor repaints.
           if (!loading && v == w->skin_name_)
             return false;
           w->skin_name_ = v;
           return true;
         }},
        {"text", kPaint,
         [](SWindow* w, const std::string& v, bool loading) {
           w->text_ = base::UTF8ToUTF16(v);
           // A control that fits its text is laid out again.
           if (!loading && (w->width_ == -1 || w->height_ == -1))
             w->RequestRelayout();
           return true;
         }},
        {"tip", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->tip_ = base::UTF8ToUTF16(v);
           return true;
         }},
        {"cursor", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->cursor_ = v;
           return true;
         }},
        {"alpha", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           // Out-of-range values are clamped: "300" gives 255 and "-5" gives 0.
           w->alpha_ = std::clamp(atoi(v.c_str()), 0, 255);
           return true;
         }},
        {"colorText", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->has_text_color_ = ParseColor(w, v, &w->text_color_);
           return true;
         }},
        {"colorTextDisable", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->has_disabled_color_ = ParseColor(w, v, &w->disabled_color_);
           return true;
         }},
        // "adding:n": n pixels (at scale 100) larger than the default font;
        // "underline:1".
        {"font", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           // "adding:2;underline:1" gives 2 and an underline; a value without "adding:" resets the
           // adding to 0. The 7 skips the characters of "adding:".
           int adding = 0;
           const size_t at = v.find("adding:");
           if (at != std::string::npos)
             sscanf(v.c_str() + at + 7, "%d", &adding);
           w->font_adding_ = adding;
           w->underline_ = v.find("underline:1") != std::string::npos;
           return true;
         }},
        {"colorBkgnd", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->has_bkgnd_color_ = ParseColor(w, v, &w->bkgnd_color_);
           return true;
         }},
        {"colorBorder", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->has_border_color_ = ParseColor(w, v, &w->border_color_);
           return true;
         }},
        {"multiLines", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->multi_lines_ = ParseBool(v);
           return true;
         }},
        {"align", kPaint,
         [](SWindow* w, const std::string& v, bool) {
           w->align_ = v;
           return true;
         }},
        {"class", kPaint, kKept},
        {"margin-x", kPaint, kKept},
        {"textMode", kPaint, kKept},
        {"animate", kPaint, kKept},
        {"fontHover", kPaint, kKept},
    };
    for (const Entry& entry : kTable) {
      if (name == entry.name)
        return &entry;
    }
    return nullptr;
  }

  // "show" and "visible".
  static bool SetShow(SWindow* w, const std::string& v, bool loading) {
    const bool visible = ParseBool(v);
    // Showing a shown control (or hiding a hidden one) repaints nothing.
    if (!loading && visible == w->visible_)
      return false;
    // What the control covered is repainted when it hides.
    if (!loading && w->host_ && w->visible_ && w->IsVisible(true))
      w->host_->InvalidateRect(w->GetHitRect());
    // The old area was invalidated above because, once visible_ is false, invalidating this
    // control does nothing.
    w->visible_ = visible;
    // A control that keeps no place while hidden moves the others.
    if (!loading && !w->display_)
      w->RequestRelayout();
    return true;
  }
};

// Returns false only for an unknown name. While loading nothing is requested, since layout and
// painting follow anyway; afterwards a setter that reports a change triggers a relayout for layout
// attributes and a repaint in every case.
bool SWindow::SetAttribute(const std::string& name,
                           const std::string& value,
                           bool loading) {
  const Attributes::Entry* entry = Attributes::Find(name);
  if (!entry)
    return false;
  if (!entry->set(this, value, loading) || loading)
    return true;
  if (entry->effect == Attributes::Effect::kLayout)
    RequestRelayout();
  Invalidate();
  return true;
}

bool SWindow::GetBackgroundColor(uint32_t* argb) const {
  if (has_bkgnd_color_)
    *argb = bkgnd_color_;
  return has_bkgnd_color_;
}

// Later sources override earlier ones simply because each sets the same attribute again: default
// class, named class, the node's attributes, then its text.
void SWindow::InitFromXml(const pugi::xml_node& node) {
  const IUiResources* res = resources();
  // Values from the layout name strings through the string table
  // ("@string/x"); every control gets them resolved.
  auto set = [&](const std::string& name, const std::string& value) {
    // Attributes are set with loading true, so nothing is repainted or laid out while the tree is
    // built.
    SetAttribute(name, res ? res->ResolveString(value) : value, true);
  };
  // Style: the kind's default class, the class named by the node, then the
  // node's own attributes.
  auto apply_style = [&](const std::string& cls) {
    if (const auto* style = res ? res->GetStyle(cls) : nullptr) {
      for (const auto& [key, value] : *style)
        set(key, value);
    }
  };
  // The default class is looked up by the node's element name, so every control of one kind shares
  // it.
  if (res)
    apply_style(res->GetDefaultClass(node.name()));
  apply_style(node.attribute("class").as_string());
  for (pugi::xml_attribute attr : node.attributes())
    set(attr.name(), attr.as_string());
  // Text is taken only when the first child is plain character data with nothing under it.
  if (node.text() && !node.first_child().first_child() &&
      node.first_child().type() == pugi::node_pcdata) {
    set("text", node.text().as_string());
  }
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element)
      continue;
    std::unique_ptr<SWindow> wnd =
        res ? res->CreateWindowByName(child.name()) : nullptr;
    // Unknown element names are skipped with a warning, and their whole subtrees with them.
    if (!wnd) {
      LOG(WARNING) << "unknown control class " << child.name();
      continue;
    }
    // The child is inserted before it is initialised so it already has the host and can reach the
    // resources while its own attributes are set.
    SWindow* raw = InsertChild(std::move(wnd));
    raw->InitFromXml(child);
  }
}

// Ownership passes to the children list; the returned pointer stays valid while this control keeps
// the child.
SWindow* SWindow::InsertChild(std::unique_ptr<SWindow> child) {
  child->parent_ = this;
  child->host_ = host_;
  children_.push_back(std::move(child));
  return children_.back().get();
}

// Depth-first and pre-order: each child is checked before its subtree, so the first match in
// document order wins.
SWindow* SWindow::FindChildByName(const std::string& name) {
  for (auto& child : children_) {
    if (child->name_ == name)
      return child.get();
    if (SWindow* found = child->FindChildByName(name))
      return found;
  }
  return nullptr;
}

ISwndContainer* SWindow::GetContainer() const {
  return host_;
}

HWND SWindow::GetHostHwnd() const {
  return host_ ? host_->GetHostHwnd() : nullptr;
}

IUiResources* SWindow::resources() const {
  return host_ ? host_->GetUiResources() : nullptr;
}

// With check_parent, a control counts as visible only if it and every ancestor are; otherwise only
// its own flag counts.
bool SWindow::IsVisible(bool check_parent) const {
  if (!visible_)
    return false;
  return !check_parent || !parent_ || parent_->IsVisible(true);
}

// update false sets the flag as if loading, so nothing is repainted or laid out.
void SWindow::SetVisible(bool visible, bool update) {
  SetAttribute("show", visible ? "1" : "0", !update);
}

// With check_parent, a disabled ancestor disables the whole subtree.
bool SWindow::IsDisabled(bool check_parent) const {
  if (disabled_)
    return true;
  return check_parent && parent_ && parent_->IsDisabled(true);
}

// Disabling also clears the pushed state, so a later button release fires no command.
void SWindow::EnableWindow(bool enable, bool update) {
  if (disabled_ == !enable)
    return;
  disabled_ = !enable;
  if (!enable) {
    pushed_ = false;
  }
  if (update)
    Invalidate();
}

// Unchanged text does nothing; a wrap-sized control is laid out again because its size depends on
// the text.
void SWindow::SetWindowText(const std::u16string& text) {
  if (text == text_)
    return;
  text_ = text;
  if (width_ == -1 || height_ == -1)
    RequestRelayout();
  Invalidate();
}

// extend_ is in unscaled units: a rect starting at x 10 with extend left 4 at scale 200 starts at
// 2.
CRect SWindow::GetHitRect() const {
  return CRect(rect_.left - Scaled(extend_.left),
               rect_.top - Scaled(extend_.top),
               rect_.right + Scaled(extend_.right),
               rect_.bottom + Scaled(extend_.bottom));
}

// Without a host the scale is 100, so Scaled returns units unchanged.
int SWindow::GetScale() const {
  return host_ ? host_->GetScale() : 100;
}

// Integer division truncates: 3 units at scale 150 give 4.
int SWindow::Scaled(int units) const {
  return units * GetScale() / 100;
}

void SWindow::Invalidate() {
  InvalidateRect(rect_);
}

// Hidden controls and those without a host invalidate nothing.
void SWindow::InvalidateRect(const CRect& rect) {
  if (host_ && IsVisible(true))
    host_->InvalidateRect(rect);
}

void SWindow::SubscribeEvent(int event_id, EventHandler handler) {
  subscribers_[event_id].push_back(std::move(handler));
}

// Subscribers for the event id run in order until one returns true; only if none does is the host
// asked. Either true answer marks the event handled.
bool SWindow::FireEvent(EventArgs* event) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  auto it = subscribers_.find(event->id);
  if (it != subscribers_.end()) {
    // A handler may subscribe more; run the ones present now.
    std::vector<EventHandler> handlers = it->second;
    for (auto& handler : handlers) {
      if (handler(event)) {
        event->handled = true;
        return true;
      }
    }
  }
  if (host_ && host_->OnEvent(event)) {
    event->handled = true;
    return true;
  }
  return false;
}

// handled may be null; the result is whatever the message produced, 0 when nothing set it.
LRESULT SWindow::SSendMessage(UINT msg, WPARAM wp, LPARAM lp, bool* handled) {
  LRESULT result = 0;
  const bool took = ProcessSwndMessage(msg, wp, lp, &result);
  if (handled)
    *handled = took;
  return result;
}

bool SWindow::ProcessSwndMessage(UINT msg,
                                 WPARAM wp,
                                 LPARAM lp,
                                 LRESULT* result) {
  // Only mouse messages carry a point; it is used by the hit test on button release.
  CPoint pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_MOUSEHOVER: {
      hover_ = true;
      Invalidate();
      EventSwndMouseHover event(this);
      FireEvent(&event);
      return true;
    }
    case WM_MOUSELEAVE: {
      hover_ = false;
      Invalidate();
      EventSwndMouseLeave event(this);
      FireEvent(&event);
      return true;
    }
    // Focusable controls take focus on press; the pushed flag is what the release checks.
    case WM_LBUTTONDOWN:
      if (focusable_)
        SetFocus();
      pushed_ = true;
      Invalidate();
      return true;
    case WM_LBUTTONUP: {
      // Read before clearing, so a release without a press on this control fires no command.
      const bool was_pushed = pushed_;
      pushed_ = false;
      Invalidate();
      EventLButtonUp up(this);
      FireEvent(&up);
      // The event may have ended the window; the host checks liveness.
      if (was_pushed && host_ && host_->IsSwndAlive(this) &&
          GetHitRect().PtInRect(pt) && !IsDisabled(true)) {
        // A command needs all of: a press here, the control still alive after the button-up
        // handlers, the release inside the hit rect and the control enabled.
        EventCmd cmd(this);
        FireEvent(&cmd);
      }
      return true;
    }
    default:
      return false;
  }
}

// Without a host no timer is set and false is returned.
bool SWindow::SetTimer(char id, UINT elapse_ms) {
  return host_ && host_->SetSwndTimer(this, id, elapse_ms);
}

void SWindow::KillTimer(char id) {
  if (host_)
    host_->KillSwndTimer(this, id);
}

void SWindow::SetFocus() {
  if (host_)
    host_->SetFocusSwnd(this);
}

bool SWindow::IsFocused() const {
  return host_ && host_->GetFocusSwnd() == this;
}

void SWindow::SetCapture() {
  if (host_)
    host_->SetCaptureSwnd(this);
}

void SWindow::ReleaseCapture() {
  if (host_)
    host_->SetCaptureSwnd(nullptr);
}

// Hidden or empty-rect controls skip their whole subtree. A control outside the clip box is
// skipped only when childless, so its children still get their own check.
void SWindow::Draw(IRenderTarget* rt) {
  if (!visible_ || rect_.IsRectEmpty())
    return;
  if (rt->GetClipBox().Intersect(GetHitRect()).IsRectEmpty() &&
      children_.empty()) {
    return;
  }
  OnPaint(rt);
  for (auto& child : children_)
    child->Draw(rt);
}

// Disabled wins over pushed and pushed over hover: a pushed disabled button draws as disabled.
int SWindow::GetDrawState() const {
  if (IsDisabled(true))
    return kStateDisable;
  if (pushed_)
    return kStatePushDown;
  if (hover_)
    return kStateHover;
  return kStateNormal;
}

// The resources pick the skin for the current scale; an empty name or no resources give null.
const ISkinObj* SWindow::GetSkinByName(const std::string& name) const {
  const IUiResources* res = resources();
  if (!res || name.empty())
    return nullptr;
  return res->GetSkin(name, GetScale());
}

const ISkinObj* SWindow::GetSkin() const {
  return GetSkinByName(skin_name_);
}

// With a border colour the whole rect is filled with it and the background inset by one pixel on
// each side, leaving a one-pixel frame; the skin for the draw state and then the text go on top.
void SWindow::OnPaint(IRenderTarget* rt) {
  if (has_border_color_) {
    rt->FillRect(rect_, border_color_);
    if (has_bkgnd_color_) {
      rt->FillRect(CRect(rect_.left + 1, rect_.top + 1, rect_.right - 1,
                         rect_.bottom - 1),
                   bkgnd_color_);
    }
  } else if (has_bkgnd_color_) {
    rt->FillRect(rect_, bkgnd_color_);
  }
  if (const ISkinObj* skin = GetSkin())
    skin->Draw(rt, rect_, GetDrawState(), alpha_);
  if (!text_.empty())
    DrawText(rt, text_, rect_);
}

// The disabled colour is used only when one was set; otherwise disabled text keeps the normal
// colour.
uint32_t SWindow::text_color() const {
  if (IsDisabled(true) && has_disabled_color_)
    return disabled_color_;
  return text_color_;
}

// The pixel size is the default plus font_adding_, scaled: 12 + 2 at scale 200 gives 28. Without
// resources the face is "sans" at 12.
PangoLayout* SWindow::MakeTextLayout(cairo_t* cr,
                                     const std::u16string& text) const {
  const IUiResources* res = resources();
  const int size_px =
      Scaled((res ? res->default_font_size() : 12) + font_adding_);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font =
      NewUiFont(res ? res->default_font_face() : std::string("sans"), size_px);
  pango_layout_set_font_description(layout, font);
  // The layout keeps its own copy, so the description is freed right away.
  pango_font_description_free(font);
  const std::string utf8 = base::UTF16ToUTF8(text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  if (underline_) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs,
                           pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the attribute list.
    pango_attr_list_unref(attrs);
  }
  // The caller owns the returned layout and must unref it.
  return layout;
}

// Multi-line text wraps at the rect width and starts at the top; single-line text is centred
// vertically. Alignment uses the laid-out width: width 40 in a rect 100 wide from x 0 gives x 30
// centred and 60 right-aligned.
PangoLayout* SWindow::PlaceText(cairo_t* cr,
                                const std::u16string& text,
                                const CRect& rect,
                                CPoint* origin) const {
  PangoLayout* layout = MakeTextLayout(cr, text);
  if (multi_lines_) {
    pango_layout_set_width(layout, rect.Width() * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  origin->x = rect.left;
  if (align_ == "center")
    origin->x = rect.left + (rect.Width() - w) / 2;
  else if (align_ == "right")
    origin->x = rect.right - w;
  origin->y = multi_lines_ ? rect.top : rect.top + (rect.Height() - h) / 2;
  return layout;
}

void SWindow::DrawText(IRenderTarget* rt,
                       const std::u16string& text,
                       const CRect& rect) const {
  // Drawing is clipped to rect, and the save/restore pair keeps the clip and source colour from
  // reaching later painting.
  cairo_t* cr = rt->GetCairo();
  cairo_save(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_clip(cr);
  CPoint origin;
  PangoLayout* layout = PlaceText(cr, text, rect, &origin);
  // The colour is ARGB: its top byte is the opacity, multiplied by the control's alpha, so a top
  // byte of 0x80 at alpha 255 gives about 0.5.
  const uint32_t c = text_color();
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0,
                        ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0 * alpha_ / 255.0);
  cairo_move_to(cr, origin.x, origin.y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_restore(cr);
}

// Measures where the text's ink lands in rect_, using the same placement as drawing; the 1×1 image
// surface only supplies a Cairo context. Empty text gives an empty rect.
CRect SWindow::GetTextInkRect() const {
  if (text_.empty())
    return CRect();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  CPoint origin;
  PangoLayout* layout = PlaceText(cr, text_, rect_, &origin);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return CRect(origin.x + ink.x, origin.y + ink.y, origin.x + ink.x + ink.width,
               origin.y + ink.y + ink.height);
}

// The natural size of the text, with no wrapping or alignment, as used to fit wrap-sized controls.
CSize SWindow::MeasureText(const std::u16string& text) const {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = MakeTextLayout(cr, text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return {w, h};
}

CSize SWindow::GetDesiredSize() {
  // Boxes fit their children; other controls their skin or their text.
  if (layout_ != Layout::kAbsolute) {
    // Sizes add up along the axis and the largest one counts across it; hidden children that keep
    // no place are skipped. Two children 40 and 60 wide with interval 5 at scale 100 give 105.
    const bool horizontal = layout_ == Layout::kHBox;
    int along = 0, across = 0, count = 0;
    for (auto& child : children_) {
      if (!child->visible_ && !child->display_)
        continue;
      CSize s{child->DesiredAxis(child->width_, true),
              child->DesiredAxis(child->height_, false)};
      along += horizontal ? s.cx : s.cy;
      across = std::max(across, horizontal ? s.cy : s.cx);
      ++count;
    }
    if (count > 1)
      along += Scaled(interval_) * (count - 1);
    return horizontal ? CSize{along, across} : CSize{across, along};
  }
  // The skin wins over the text: a skin 64 wide at scale 200 gives 32 at scale 100.
  if (const ISkinObj* skin = GetSkin()) {
    CSize s = skin->GetSkinSize();
    // A skin of another scale is drawn at the window's scale.
    return {s.cx * GetScale() / skin->scale(),
            s.cy * GetScale() / skin->scale()};
  }
  if (!text_.empty())
    return MeasureText(text_);
  // Absolute children: their bounding box.
  int w = 0, h = 0;
  // Unlike the boxes this counts every child, hidden or not, and negative sizes count as 0.
  for (auto& child : children_) {
    w = std::max(w, Scaled(child->pos_x_) +
                        std::max(0, child->DesiredAxis(child->width_, true)));
    h = std::max(h, Scaled(child->pos_y_) +
                        std::max(0, child->DesiredAxis(child->height_, false)));
  }
  return {w, h};
}

// Fixed sizes are scaled; -1 asks the control for its desired size; any other negative value comes
// back as -2 for the parent to fill.
int SWindow::DesiredAxis(int units, bool width) {
  if (units >= 0)
    return Scaled(units);
  if (units == -1) {
    CSize s = GetDesiredSize();
    return width ? s.cx : s.cy;
  }
  return -2;  // fills: decided by the parent
}

// Children are placed again on every Move, even when the rect is unchanged, since their own sizes
// may have changed; WM_SIZE goes only to a control whose size changed.
void SWindow::Move(const CRect& rect) {
  const bool resized =
      rect.Width() != rect_.Width() || rect.Height() != rect_.Height();
  // A control that moves repaints where it was and where it goes; one that
  // stays repaints nothing.
  if (rect != rect_) {
    Invalidate();
    rect_ = rect;
    Invalidate();
  }
  UpdateChildrenPosition();
  if (resized)
    SSendMessage(WM_SIZE, 0, MAKELPARAM(rect.Width(), rect.Height()));
}

void SWindow::UpdateChildrenPosition() {
  // padding_ is unscaled and shrinks the area the children are placed in.
  const CRect inner(rect_.left + Scaled(padding_.left),
                    rect_.top + Scaled(padding_.top),
                    rect_.right - Scaled(padding_.right),
                    rect_.bottom - Scaled(padding_.bottom));
  auto resolve = [](int desired, int fill) {
    return desired == -2 ? fill : desired;
  };
  // Absolute children sit at their scaled pos from the inner top-left; a fill size runs to the
  // inner right or bottom edge.
  if (layout_ == Layout::kAbsolute) {
    for (auto& child : children_) {
      const int x = inner.left + Scaled(child->pos_x_);
      const int y = inner.top + Scaled(child->pos_y_);
      const int w =
          resolve(child->DesiredAxis(child->width_, true), inner.right - x);
      const int h =
          resolve(child->DesiredAxis(child->height_, false), inner.bottom - y);
      child->Move(CRect(x, y, x + w, y + h));
    }
    return;
  }
  const bool horizontal = layout_ == Layout::kHBox;
  int cursor = horizontal ? inner.left : inner.top;
  for (auto& child : children_) {
    // Hidden children that keep no place get an empty rect and take neither space nor an interval.
    if (!child->visible_ && !child->display_) {
      child->Move(CRect());
      continue;
    }
    int w = child->DesiredAxis(child->width_, true);
    int h = child->DesiredAxis(child->height_, false);
    if (horizontal) {
      // A fill width takes all that remains: in an inner rect from 0 to 400, a child 100 wide then
      // a fill child with interval 10 gives the second 110 to 400.
      w = resolve(w, inner.right - cursor);
      h = resolve(h, inner.Height());
      int y = inner.top;
      // Any gravity other than "center" or "bottom" keeps children at the top.
      if (gravity_ == "center")
        y = inner.top + (inner.Height() - h) / 2;
      else if (gravity_ == "bottom")
        y = inner.bottom - h;
      child->Move(CRect(cursor, y, cursor + w, y + h));
      cursor += w + Scaled(interval_);
    } else {
      w = resolve(w, inner.Width());
      h = resolve(h, inner.bottom - cursor);
      int x = inner.left;
      // Any gravity other than "center" or "right" keeps children at the left.
      if (gravity_ == "center")
        x = inner.left + (inner.Width() - w) / 2;
      else if (gravity_ == "right")
        x = inner.right - w;
      child->Move(CRect(x, cursor, x + w, cursor + h));
      cursor += h + Scaled(interval_);
    }
  }
}

// "hand" becomes the pointer cursor while enabled and no cursor while disabled; any other name is
// returned as it stands.
std::string SWindow::GetCursorName(CPoint pt) const {
  if (cursor_ == "hand" && !IsDisabled(true))
    return "pointer";
  return cursor_ == "hand" ? std::string() : cursor_;
}

// Layout is only requested from the host here; without a host nothing happens.
void SWindow::RequestRelayout() {
  if (host_)
    host_->RequestRelayout();
}

// The base control only passes the new scale down the tree.
void SWindow::OnScaleChanged(int scale) {
  for (auto& child : children_)
    child->OnScaleChanged(scale);
}

// Children get WM_DESTROY before their parent, while creation runs parent first.
void SWindow::DispatchDestroy() {
  for (auto& child : children_)
    child->DispatchDestroy();
  SSendMessage(WM_DESTROY);
}

void SWindow::DispatchCreate() {
  SSendMessage(WM_CREATE);
  for (auto& child : children_)
    child->DispatchCreate();
}

}  // namespace SOUI
