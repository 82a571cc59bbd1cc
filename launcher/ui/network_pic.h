#ifndef LAUNCHER_UI_NETWORK_PIC_H_
#define LAUNCHER_UI_NETWORK_PIC_H_

#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "launcher/ui/network_pic_fetch.h"
#include "soui/controls.h"

namespace base {
class Thread;
}

// A picture fetched by address, layout tag "networkpic": the "url"
// attribute names the picture for scales up to 100; above 100 the same
// address with "2.png" for its first ".png". Each picture is fetched once,
// on the UI thread, and its bytes are kept for later scale changes. A
// picture whose header declares more than kMaxPicturePixels is refused;
// the others decode on a thread of the control's own and show when ready.
class NetWorkPic : public SOUI::SImageWnd {
 public:
  NetWorkPic();
  ~NetWorkPic() override;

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
  // Shows a picture decoded off the UI thread; one that did not decode
  // leaves the picture as it was.
  void ShowDecoded(std::shared_ptr<SOUI::IBitmap> bitmap);

  NetworkPictureCache pictures_;
  // Decodes in the order pictures were asked for, so the latest shows
  // last. Stopped (waiting for a decode under way) before the control goes.
  std::unique_ptr<base::Thread> decode_thread_;
  base::WeakPtrFactory<NetWorkPic> weak_factory_{this};
};

#endif  // LAUNCHER_UI_NETWORK_PIC_H_
