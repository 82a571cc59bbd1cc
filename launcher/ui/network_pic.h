#ifndef LAUNCHER_UI_NETWORK_PIC_H_
#define LAUNCHER_UI_NETWORK_PIC_H_

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/weak_ptr.h"
#include "base/single_thread_task_runner.h"
#include "launcher/ui/network_pic_fetch.h"
#include "soui/controls.h"

// A picture fetched by address, layout tag "networkpic": the "url"
// attribute names the picture for scales up to 100; above 100 the same
// address with "2.png" for its first ".png". Each picture is fetched once,
// on the UI thread, and its bytes are kept for later scale changes. A
// picture whose header declares more than kMaxPicturePixels, or that is in
// a format the image decoder does not take, is refused; the others decode
// on a thread of their own and show when ready.
class NetWorkPic : public SOUI::SImageWnd {
 public:
  NetWorkPic();
  // Decodes under way are left to end by themselves: their pictures are
  // dropped, and the control never waits for them.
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
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const;
  };
  using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

  // On a decode thread: decodes `bytes` and hands the picture to `reply`
  // on the UI thread (or drops it when the UI loop has gone).
  static void Decode(std::shared_ptr<SOUI::IImgDecoderFactory> decoder,
                     std::vector<uint8_t> bytes,
                     base::scoped_refptr<base::SingleThreadTaskRunner> ui,
                     base::OnceCallback<void(Surface)> reply);
  // Shows the picture of load `number` unless the picture of a later load
  // shows already, so the latest load shows last; one that did not decode
  // leaves the picture as it was.
  void ShowDecoded(int number, Surface surface);

  NetworkPictureCache pictures_;
  // Loads started, and the load whose picture shows.
  int loads_ = 0;
  int shown_ = 0;
  base::WeakPtrFactory<NetWorkPic> weak_factory_{this};
};

#endif  // LAUNCHER_UI_NETWORK_PIC_H_
