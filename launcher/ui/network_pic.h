#ifndef LAUNCHER_UI_NETWORK_PIC_H_
#define LAUNCHER_UI_NETWORK_PIC_H_

#include <cairo.h>

#include <cstdint>
#include <future>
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
// away from the UI thread, one after the other, and show when ready.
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

  // On a decode thread: once the decode before it (`previous`, when valid)
  // has ended, decodes `bytes`, tells `done`, and hands the picture to
  // `reply` on the UI thread (or drops it when the UI loop has gone).
  static void Decode(std::shared_ptr<SOUI::IImgDecoderFactory> decoder,
                     std::vector<uint8_t> bytes,
                     const std::shared_future<void>& previous,
                     std::promise<void> done,
                     base::scoped_refptr<base::SingleThreadTaskRunner> ui,
                     base::OnceCallback<void(Surface)> reply);
  // Shows a decoded picture; one that did not decode leaves the picture as
  // it was.
  void ShowDecoded(Surface surface);

  NetworkPictureCache pictures_;
  // The end of the last decode asked for: each decode waits for the one
  // before it, so pictures show in the order they were asked for and the
  // latest shows last.
  std::shared_future<void> last_decode_;
  base::WeakPtrFactory<NetWorkPic> weak_factory_{this};
};

#endif  // LAUNCHER_UI_NETWORK_PIC_H_
