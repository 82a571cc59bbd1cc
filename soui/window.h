// SWindow: the toolkit's control base. A control has a name, attributes
// set from its layout (or later), a place computed by the layout of its
// parent, a skin, a text, child controls, event subscribers, per-control
// timers and window messages of its own (mouse, keys, focus, paint,
// create, destroy, size, timer), delivered by its host window.
//
// Layout units: positions and sizes of the layout are "dp" and become
// device pixels at the host's layout scale (100: 1:1, 200: 2:1). Sizes:
// n >= 0 fixed, -1 fits the content, -2 fills the parent.
//
// UI thread only.

#ifndef SOUI_WINDOW_H_
#define SOUI_WINDOW_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/threading/thread_checker.h"
#include "soui/event.h"
#include "soui/render.h"
#include "soui/swnd_container.h"
#include "soui/swnd_types.h"

namespace pugi {
class xml_node;
}
typedef struct _PangoLayout PangoLayout;

namespace SOUI {

class ISkinObj;

// The toolkit's own mouse notifications of a control.
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;

class SWindow {
 public:
  enum class Layout { kAbsolute, kHBox, kVBox };

  SWindow();
  SWindow(const SWindow&) = delete;
  SWindow& operator=(const SWindow&) = delete;
  virtual ~SWindow();

  // The layout tag of the class and the class test (own and base names).
  virtual const char* GetObjectClass() const { return "window"; }
  virtual bool IsClass(const std::string& name) const {
    return name == "window";
  }

  // Sets an attribute. `loading` is true while the layout is being read,
  // whose string references ("@string/x") come resolved; a value set from
  // code is taken as it stands.
  // Returns whether the attribute is known; after loading, a change that
  // affects the look repaints and one that affects places lays out again.
  virtual bool SetAttribute(const std::string& name,
                            const std::string& value,
                            bool loading);

  // Reads the control and its children from a layout node.
  void InitFromXml(const pugi::xml_node& node);

  // The tree.
  SWindow* GetParent() const { return parent_; }
  SWindow* InsertChild(std::unique_ptr<SWindow> child);
  const std::vector<std::unique_ptr<SWindow>>& children() const {
    return children_;
  }
  // The first control of that name below this one (depth first), or null.
  SWindow* FindChildByName(const std::string& name);
  template <class T>
  T* FindChildByName2(const std::string& name) {
    return dynamic_cast<T*>(FindChildByName(name));
  }
  // The window that hosts the control (null before it joins a host's
  // tree).
  ISwndContainer* GetContainer() const;
  // The native window that hosts the control.
  HWND GetHostHwnd() const;

  const std::string& GetName() const { return name_; }
  int GetID() const { return id_; }

  // Visibility: the `show` attribute; with `check_parent`, hidden when an
  // ancestor is.
  bool IsVisible(bool check_parent = false) const;
  void SetVisible(bool visible, bool update = true);
  bool IsDisabled(bool check_parent = false) const;
  void EnableWindow(bool enable, bool update = true);
  bool IsMsgTransparent() const { return msg_transparent_; }
  bool IsFocusable() const { return focusable_; }
  void SetFocusable(bool focusable) { focusable_ = focusable; }

  const std::u16string& GetWindowText() const { return text_; }
  void SetWindowText(const std::u16string& text);

  // The control's place in device pixels of its host.
  const CRect& GetWindowRect() const { return rect_; }
  // The hit area: the place extended by `extend`.
  CRect GetHitRect() const;
  // The host's layout scale (100 or 200).
  int GetScale() const;
  // Converts layout units to device pixels at the current scale.
  int Scaled(int units) const;

  // Repaints the control (or a part of it, in device pixels).
  void Invalidate();
  void InvalidateRect(const CRect& rect);

  // Events.
  void SubscribeEvent(int event_id, EventHandler handler);
  // Subscribers first, then the host's event map; true when handled.
  bool FireEvent(EventArgs* event);

  // Window messages of the control: the class's own handling first
  // (ProcessSwndMessage), then the default.
  LRESULT SSendMessage(UINT msg,
                       WPARAM wp = 0,
                       LPARAM lp = 0,
                       bool* handled = nullptr);
  // The class's handling; true when it took the message.
  virtual bool ProcessSwndMessage(UINT msg,
                                  WPARAM wp,
                                  LPARAM lp,
                                  LRESULT* result);

  // Per-control timers: UM_SWND_TIMER with the id in wParam.
  bool SetTimer(char id, UINT elapse_ms);
  void KillTimer(char id);

  // Focus and mouse capture within the host.
  void SetFocus();
  bool IsFocused() const;
  void SetCapture();
  void ReleaseCapture();

  // Painting: the skin of the current state, then the text, then the
  // children. The render target's unit is a device pixel.
  void Draw(IRenderTarget* rt);
  // The control's own look.
  virtual void OnPaint(IRenderTarget* rt);
  // Where the ink of the control's text lands when it is drawn in the
  // control's place (the default text painting), in device pixels; empty
  // without text.
  CRect GetTextInkRect() const;
  // The frame of the skin to draw: normal, hover, pressed or disabled.
  virtual int GetDrawState() const;
  // The opacity of the control, 0..255.
  int GetAlpha() const { return alpha_; }

  // Layout.
  // The size the content wants, in device pixels (for size -1).
  virtual CSize GetDesiredSize();
  // Places the control and lays out its children; sends WM_SIZE when the
  // size changed.
  void Move(const CRect& rect);
  void UpdateChildrenPosition();
  // Asks the host to lay out again.
  void RequestRelayout();
  // The host's scale changed; children follow.
  virtual void OnScaleChanged(int scale);

  // The cursor over the control at `pt`: a CSS cursor name of GDK
  // ("pointer", "text", ...) or "" for the arrow. The default follows the
  // "cursor" attribute ("hand" is "pointer").
  virtual std::string GetCursorName(CPoint pt) const;
  const std::string& cursor() const { return cursor_; }
  // The name of the control's skin ("" for none).
  const std::string& skin_name() const { return skin_name_; }
  // The "colorBkgnd" colour as 0xAARRGGBB; false when none is set.
  bool GetBackgroundColor(uint32_t* argb) const;
  const std::u16string& tooltip() const { return tip_; }

  // Internal: used by the host.
  void set_host(ISwndContainer* host) { host_ = host; }
  void DispatchDestroy();
  void DispatchCreate();

 protected:
  // The program's UI tables, through the host; null without a host.
  IUiResources* resources() const;
  const ISkinObj* GetSkin() const;
  const ISkinObj* GetSkinByName(const std::string& name) const;
  // Text look.
  uint32_t text_color() const;
  void DrawText(IRenderTarget* rt,
                const std::u16string& text,
                const CRect& rect) const;
  CSize MeasureText(const std::u16string& text) const;
  // A text layout of `text` in the control's font. The caller owns it.
  PangoLayout* MakeTextLayout(cairo_t* cr, const std::u16string& text) const;
  // A text layout of `text` in `rect` (wrapped when multi-line) and the
  // point where it is drawn. The caller owns the layout.
  PangoLayout* PlaceText(cairo_t* cr,
                         const std::u16string& text,
                         const CRect& rect,
                         CPoint* origin) const;
  // Mouse state of the control.
  bool hover_ = false;
  bool pushed_ = false;

  THREAD_CHECKER(thread_checker_);

 private:
  // The table of the attributes above, in window.cc.
  struct Attributes;

  int DesiredAxis(int units, bool width);

  SWindow* parent_ = nullptr;
  ISwndContainer* host_ = nullptr;
  std::vector<std::unique_ptr<SWindow>> children_;
  std::map<int, std::vector<EventHandler>> subscribers_;

  std::string name_;
  int id_ = 0;
  std::u16string text_;
  std::u16string tip_;
  std::string skin_name_;
  std::string cursor_;
  bool visible_ = true;
  bool display_ = true;
  bool disabled_ = false;
  bool msg_transparent_ = false;
  bool focusable_ = false;
  int alpha_ = 255;

  // Layout in layout units.
  Layout layout_ = Layout::kAbsolute;
  bool has_pos_ = false;
  int pos_x_ = 0;
  int pos_y_ = 0;
  int width_ = -1;
  int height_ = -1;
  int interval_ = 0;
  std::string gravity_;
  CRect extend_;
  CRect padding_;
  CRect rect_;

  // Text look.
  bool has_text_color_ = false;
  uint32_t text_color_ = 0xFF000000;
  bool has_disabled_color_ = false;
  uint32_t disabled_color_ = 0xFF808080;
  int font_adding_ = 0;
  bool multi_lines_ = false;
  bool has_bkgnd_color_ = false;
  uint32_t bkgnd_color_ = 0;
  bool has_border_color_ = false;
  uint32_t border_color_ = 0;
  bool underline_ = false;
  std::string align_;
};

}  // namespace SOUI

#endif  // SOUI_WINDOW_H_
