#ifndef LAUNCHER_UI_NETWORK_PIC_H_
#define LAUNCHER_UI_NETWORK_PIC_H_

#include <string>

#include "launcher/ui/network_pic_fetch.h"
#include "soui/controls.h"

// A picture fetched by address, layout tag "networkpic": the "url"
// attribute names the picture for scales up to 100; above 100 the same
// address with "2.png" for its first ".png". Each picture is fetched once,
// on the UI thread, and its bytes are kept for later scale changes.
class NetWorkPic : public SOUI::SImageWnd {
 public:
  NetWorkPic() = default;
  ~NetWorkPic() override = default;

  const char* GetObjectClass() const override { return "networkpic"; }
  bool IsClass(const std::string& name) const override {
    return name == "networkpic" || SOUI::SImageWnd::IsClass(name);
  }
  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  void OnScaleChanged(int scale) override;

  // Fetches (when not kept) and shows the picture for `scale`.
  void LoadPicture(int scale);

 private:
  NetworkPictureCache pictures_;
};

#endif  // LAUNCHER_UI_NETWORK_PIC_H_
