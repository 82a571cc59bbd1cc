#include "launcher/ui/network_pic.h"

#include <system_error>
#include <thread>
#include <utility>

#include "base/bind.h"
#include "base/location.h"
#include "base/thread_task_runner_handle.h"
#include "base/threading/thread_start.h"
#include "launcher/ui/network_pic_size.h"
#include "soui/app.h"

void NetWorkPic::SurfaceDeleter::operator()(cairo_surface_t* surface) const {
  cairo_surface_destroy(surface);
}

NetWorkPic::NetWorkPic() = default;

NetWorkPic::~NetWorkPic() = default;

bool NetWorkPic::SetAttribute(const std::string& name,
                              const std::string& value,
                              bool loading) {
  if (name != "url")
    return SOUI::SImageWnd::SetAttribute(name, value, loading);
  pictures_.set_address(value);
  // At once, also while the layout is still being read.
  LoadPicture(GetScale());
  return true;
}

void NetWorkPic::OnScaleChanged(int scale) {
  SOUI::SImageWnd::OnScaleChanged(scale);
  LoadPicture(scale);
}

void NetWorkPic::LoadPicture(int scale) {
  const PictureBytes* bytes = pictures_.BytesForScale(scale);
  if (!bytes)
    return;
  // The header alone tells the format and the size; a picture of another
  // format or oversized is never decoded.
  if (!PictureFitsBound(bytes->data.data(), bytes->count))
    return;
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  SOUI::IRenderFactory* factory = app ? app->GetRenderFactory() : nullptr;
  std::shared_ptr<SOUI::IImgDecoderFactory> decoder =
      factory ? factory->ShareImgDecoderFactory() : nullptr;
  if (!decoder || !base::ThreadTaskRunnerHandle::IsSet())
    return;
  std::vector<uint8_t> copy(bytes->data.begin(),
                            bytes->data.begin() + bytes->count);
  std::promise<void> done;
  const std::shared_future<void> previous =
      std::exchange(last_decode_, done.get_future().share());
  try {
    // The thread holds all it uses (the decoder is shared), so it may run
    // on after the control and the application are gone.
    base::StartThread(
        &NetWorkPic::Decode, std::move(decoder), std::move(copy), previous,
        std::move(done), base::ThreadTaskRunnerHandle::Get(),
        base::OnceCallback<void(Surface)>(base::BindOnce(
            &NetWorkPic::ShowDecoded, weak_factory_.GetWeakPtr())))
        .detach();
  } catch (const std::system_error&) {
    // No thread to be had: the picture stays as it is, and the decodes
    // asked for later wait for the one before this.
    last_decode_ = previous;
  }
}

// static
void NetWorkPic::Decode(std::shared_ptr<SOUI::IImgDecoderFactory> decoder,
                        std::vector<uint8_t> bytes,
                        const std::shared_future<void>& previous,
                        std::promise<void> done,
                        base::scoped_refptr<base::SingleThreadTaskRunner> ui,
                        base::OnceCallback<void(Surface)> reply) {
  if (previous.valid())
    previous.wait();
  Surface surface(decoder->Decode(bytes.data(), bytes.size()));
  // When the UI loop has gone the task is dropped here, and the picture
  // with it.
  ui->PostTask(FROM_HERE, [reply = std::move(reply),
                           surface = std::move(surface)]() mutable {
    std::move(reply).Run(std::move(surface));
  });
  done.set_value();
}

void NetWorkPic::ShowDecoded(Surface surface) {
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  SOUI::IRenderFactory* factory = app ? app->GetRenderFactory() : nullptr;
  std::shared_ptr<SOUI::IBitmap> bitmap =
      factory ? factory->CreateBitmap() : nullptr;
  if (!surface || !bitmap)
    return;
  bitmap->Adopt(surface.release());
  SetImage(std::move(bitmap), false);
}
