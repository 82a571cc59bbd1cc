// Host windows: SHostWnd is a native window (native_wnd.h) that hosts a
// tree of controls read from a layout resource: it paints them, routes
// mouse, keys and focus to them, runs their timers and the timeline, shows
// their tool tips (tip_layout.h), and lays them out at its layout scale
// (100 or 200). Its geometry is in device pixels.
//
// Message handling: as native windows, and WM_DESTROY runs the host's
// destroy handling (OnDestroy).
//
// UI thread only.

#ifndef SOUI_HOST_WND_H_
#define SOUI_HOST_WND_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "soui/event.h"
#include "soui/native_wnd.h"
#include "soui/swnd_container.h"
#include "soui/swnd_types.h"
#include "soui/timeline.h"

namespace pugi {
class xml_node;
}

typedef struct _cairo cairo_t;

namespace SOUI {

class SWindow;

class SHostWnd : public SNativeWnd, public ISwndContainer {
 public:
  // `layout_res_id`: "LAYOUT:NAME" of the window's layout.
  explicit SHostWnd(std::string layout_res_id);
  ~SHostWnd() override;

  // Loads the layout and creates the window, owned by `owner`; a size of
  // 0 lets the layout decide. Returns the window or null.
  HWND Create(HWND owner, int x = 0, int y = 0, int cx = 0, int cy = 0);
  // The same from a layout held by the caller (its root element).
  HWND CreateFromLayout(const pugi::xml_node& layout,
                        HWND owner,
                        int x,
                        int y,
                        int cx,
                        int cy);

  SWindow* GetRoot() const { return root_.get(); }
  SWindow* FindChildByName(const std::string& name) const;
  template <class T>
  T* FindChildByName2(const std::string& name) const {
    return dynamic_cast<T*>(FindChildByName(name));
  }

  // The event map: events that no subscriber took. True when handled.
  bool OnEvent(EventArgs* event) override { return false; }

  // The timeline.
  void RegisterTimelineHandler(ITimelineHandler* handler) override;
  void UnregisterTimelineHandler(ITimelineHandler* handler) override;
  bool IsTimelineRunning() const { return frame_source_ != 0; }

  // The layout scale: 100 or 200. Setting it lays the controls out again.
  int GetScale() const override { return scale_; }
  void SetScale(int scale);
  // The design size of the layout, in layout units.
  CSize GetDesignSize() const { return design_size_; }
  // While set, size changes are not the user's: they are not recorded as
  // the window's normal size.
  void SetResizingByProgram(bool by_program) {
    resizing_by_program_ = by_program;
  }
  CSize GetNormalSize() const { return normal_size_; }

  void DefWindowProcDestroy();
  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

  // Repaint requests and layout, in device pixels.
  void InvalidateRect(const CRect& rect) override;
  void RequestRelayout() override;

  // Keys that no control took; true when handled. The default does
  // nothing.
  virtual bool OnHostKeyDown(unsigned windows_key) { return false; }

  // Starts dragging the window with the pointer (caption).
  void BeginMoveDrag() override;

  // The container of the controls.
  IUiResources* GetUiResources() const override;
  HWND GetHostHwnd() override { return this; }
  bool OnWindowGone(SWindow* swnd) override;
  bool IsSwndAlive(SWindow* swnd) const override;
  bool SetSwndTimer(SWindow* swnd, char id, UINT elapse_ms) override;
  void KillSwndTimer(SWindow* swnd, char id) override;
  void SetFocusSwnd(SWindow* swnd) override;
  SWindow* GetFocusSwnd() const override { return focus_; }
  void SetCaptureSwnd(SWindow* swnd) override;
  // Time of the first frame drawn, for start-up measurements.
  bool has_drawn() const { return has_drawn_; }

 protected:
  // The host's own destroy handling (WM_DESTROY): timeline and timers
  // stop, the controls get WM_DESTROY.
  void OnDestroy();
  // Translucent windows: the layout's "translucent" attribute.
  bool translucent() const { return translucent_; }

 private:
  // What the window system reports.
  void OnNativePaint(cairo_t* cr) override;
  void OnNativeMouse(UINT msg, CPoint pt, WPARAM keys) override;
  void OnNativeMouseLeave() override;
  void OnNativeWheel(CPoint pt, int delta, WPARAM keys) override;
  void OnNativeKey(bool down, unsigned key, char32_t ch) override;
  void OnNativeCloseRequest() override;
  void OnNativeSizeChanged(CSize size) override;
  void OnNativeScaleFactorChanged() override;

  void Draw(cairo_t* cr);
  // What the layout does not paint: transparent on an alpha window, else
  // the opaque background.
  void SetBackgroundSource(cairo_t* cr) const;
  void Layout();
  SWindow* HitTest(SWindow* wnd, CPoint pt) const;
  void SetHover(SWindow* swnd);
  // The tip follows the control under the pointer.
  void UpdateCursorAndTip(SWindow* swnd);
  void ShowTip();
  void HideTip();
  void UpdateCursor(SWindow* swnd, CPoint pt);
  void OnFrame();
  // Mouse messages to the control under the pointer (or with capture).
  void RouteMouse(UINT msg, CPoint pt, WPARAM keys);

  std::string layout_res_id_;
  std::unique_ptr<SWindow> root_;
  CSize design_size_;
  int scale_ = 100;
  bool translucent_ = false;
  // The window is another host's tool tip.
  bool is_tip_ = false;
  bool resizing_by_program_ = false;
  CSize normal_size_;
  bool has_drawn_ = false;
  bool relayout_pending_ = false;
  std::string cursor_name_;

  // The tip of the control under the pointer while it shows, and the wait
  // before it shows.
  std::unique_ptr<SHostWnd> tip_;
  unsigned tip_timer_ = 0;
  SWindow* hover_ = nullptr;
  SWindow* capture_ = nullptr;
  SWindow* focus_ = nullptr;
  std::set<SWindow*> alive_;
  std::vector<ITimelineHandler*> timeline_;
  unsigned frame_source_ = 0;
  // Per-control timers: GLib source per (control, id).
  std::map<std::pair<SWindow*, char>, unsigned> swnd_timers_;
};

// A dialog host: DoModal runs the dialog modally in a nested loop on the
// UI thread that keeps serving window messages and posted tasks;
// EndDialog ends the modal run, or hides a modeless dialog.
class SHostDialog : public SHostWnd {
 public:
  explicit SHostDialog(std::string layout_res_id);
  ~SHostDialog() override;

  // Creates the window when needed, sends WM_INITDIALOG when it was
  // created here, disables the owner, shows the dialog and runs until
  // EndDialog or the window's destruction. Returns the EndDialog result
  // (platform::IDCANCEL when the window went without one).
  int DoModal(HWND owner = nullptr);
  // Ends the modal run with `result`; a modeless dialog is hidden. A
  // second end does nothing.
  void EndDialog(int result);
  bool IsModal() const { return modal_running_; }

  // The extra handling of the dialog host: WM_CLOSE ends the dialog with
  // platform::IDCANCEL.
  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool modal_running_ = false;
  bool ended_ = false;
  int result_ = IDCANCEL_RESULT;
  // Quits the nested loop.
  std::function<void()> quit_;
};

// The layout scale of `wnd` (100 or 200) when it is a host window; 100
// otherwise. Windows opened over another (message boxes) take it.
int LayoutScaleOf(HWND wnd);

}  // namespace SOUI

#endif  // SOUI_HOST_WND_H_
