// The toolkit's controls:
//   text      SStatic       a text in the control's colour, font and align
//   img       SImageWnd     a skin or a bitmap
//   imgbtn    SImageButton  state frames of a skin, hover animation
//   button    SButton       a text button (skin optional)
//   progress  SProgress     range, value, background and foreground skins
//   panel     SPanel        a plain container
//   caption   SCaption      drags the host window
// plus window, hbox and vbox (SWindow with a layout).

#ifndef SOUI_CONTROLS_H_
#define SOUI_CONTROLS_H_

#include <memory>
#include <string>

#include "soui/timeline.h"
#include "soui/window.h"

namespace SOUI {

class SStatic : public SWindow {
 public:
  const char* GetObjectClass() const override { return "text"; }
  bool IsClass(const std::string& name) const override {
    return name == "text" || SWindow::IsClass(name);
  }
};

class SImageWnd : public SWindow {
 public:
  const char* GetObjectClass() const override { return "img"; }
  bool IsClass(const std::string& name) const override {
    return name == "img" || SWindow::IsClass(name);
  }
  // A bitmap drawn over the whole control instead of the skin; `filter`
  // smooths it when stretched.
  void SetImage(std::shared_ptr<IBitmap> image, bool filter = false);
  IBitmap* GetImage() const { return image_.get(); }
  void OnPaint(IRenderTarget* rt) override;
  CSize GetDesiredSize() override;

 private:
  std::shared_ptr<IBitmap> image_;
};

// An image button: frames of its skin by state; with "animate", hovering
// fades between the normal and the hover frame over a few frames of the
// host's timeline.
class SImageButton : public SImageWnd, public ITimelineHandler {
 public:
  SImageButton();
  ~SImageButton() override;
  const char* GetObjectClass() const override { return "imgbtn"; }
  bool IsClass(const std::string& name) const override {
    return name == "imgbtn" || SImageWnd::IsClass(name);
  }
  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  bool ProcessSwndMessage(UINT msg,
                          WPARAM wp,
                          LPARAM lp,
                          LRESULT* result) override;
  void OnPaint(IRenderTarget* rt) override;
  // ITimelineHandler:
  void OnNextFrame() override;

 private:
  void StartFade();
  bool animate_ = false;
  // The share of the hover frame drawn over the normal one, 0..255.
  int fade_ = 0;
  bool fading_ = false;
};

// A text button; without a skin it draws a plain frame.
class SButton : public SWindow {
 public:
  SButton();
  const char* GetObjectClass() const override { return "button"; }
  bool IsClass(const std::string& name) const override {
    return name == "button" || SWindow::IsClass(name);
  }
  void OnPaint(IRenderTarget* rt) override;
};

class SProgress : public SWindow {
 public:
  const char* GetObjectClass() const override { return "progress"; }
  bool IsClass(const std::string& name) const override {
    return name == "progress" || SWindow::IsClass(name);
  }
  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  // The value, clamped to the range.
  void SetValue(int value);
  int GetValue() const { return value_; }
  void SetRange(int min, int max);
  void OnPaint(IRenderTarget* rt) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool show_percent_ = false;
  std::string bkgnd_skin_;
  std::string pos_skin_;
};

class SPanel : public SWindow {
 public:
  const char* GetObjectClass() const override { return "panel"; }
  bool IsClass(const std::string& name) const override {
    return name == "panel" || SWindow::IsClass(name);
  }
};

// A press on the caption (and on no control over it) drags the host
// window.
class SCaption : public SWindow {
 public:
  const char* GetObjectClass() const override { return "caption"; }
  bool IsClass(const std::string& name) const override {
    return name == "caption" || SWindow::IsClass(name);
  }
  bool ProcessSwndMessage(UINT msg,
                          WPARAM wp,
                          LPARAM lp,
                          LRESULT* result) override;
};

}  // namespace SOUI

#endif  // SOUI_CONTROLS_H_
